/*
 * Exercises the controls' own logic without a window: setters and steps are called directly, and
 * counters, texts or parent links show the effect. Handlers are plain callables, so a test counts
 * calls by capturing a local variable. The event test also fixes what happens when listeners join
 * or leave in the middle of a call.
 */
#include <gtest/gtest.h>

#include "controls.h"

using namespace platform;

TEST(ScrollBar, FiresOnlyOnARealChangeAndClampsToItsRange) {
  TScrollBar bar("bar");
  bar.SetParams(25, 1, 100);
  int fired = 0;
  // Attached after SetParams, so the count starts at zero with the bar already at 25.
  bar.OnChange = [&] { ++fired; };
  bar.SetPosition(25);
  EXPECT_EQ(fired, 0);
  bar.SetPosition(30);
  EXPECT_EQ(fired, 1);
  bar.SetPosition(1000);
  EXPECT_EQ(bar.Position(), 100);
  EXPECT_EQ(fired, 2);
  bar.SetPosition(101);  // clamps to where it already is
  EXPECT_EQ(fired, 2);
  bar.SetPosition(-5);
  EXPECT_EQ(bar.Position(), 1);
}

TEST(UpDown, WritesItsPositionIntoTheFieldAndStepsFromWhatIsTyped) {
  TEdit edit("edit");
  TUpDown spin("spin");
  spin.Associate = &edit;
  spin.Min = 1;
  spin.Max = 100;
  spin.SetPosition(10);
  EXPECT_EQ(edit.Text(), "10");
  edit.SetText("42");  // the field stays free text
  // The step starts from the typed 42, not from the stored position 10.
  spin.Step(+1);
  EXPECT_EQ(edit.Text(), "43");
  edit.SetText("70000");
  EXPECT_EQ(spin.Position(), 43);
  // The typed 70000 is first brought down to the maximum 100, then the step gives 99. Typing alone
  // left the position at 43.
  spin.Step(-1);
  EXPECT_EQ(edit.Text(), "99");
  edit.SetText("abc");
  // Text that is no number falls back on the last position, 99.
  spin.Step(+1);
  EXPECT_EQ(edit.Text(), "100");
}

TEST(Timer, AStoppedTimerDeliversNothing) {
  TTimer timer;
  int ticks = 0;
  timer.OnTimer = [&] { ++ticks; };
  timer.Fire();
  timer.SetEnabled(false);
  timer.Fire();
  timer.Fire();
  EXPECT_EQ(ticks, 1);
  timer.SetEnabled(true);
  timer.Fire();
  EXPECT_EQ(ticks, 2);
}

TEST(Control, ChildrenFollowTheirParentAndLeaveItWhenReleased) {
  TPanel panel("panel");
  {
    TImage image("image");
    image.SetParent(&panel);
    ASSERT_EQ(panel.Children().size(), 1u);
  }
  EXPECT_TRUE(panel.Children().empty());
  auto image = std::make_unique<TImage>("image");
  {
    TPanel temporary("temporary");
    // Here the parent dies first, so it must clear the child's link to it.
    image->SetParent(&temporary);
  }
  EXPECT_EQ(image->Parent(), nullptr);
}

namespace {

// Listeners are told in the order they joined, leave with their
// subscriptions, and may leave or join while the event is told.
TEST(PlatformEvent, ListenersJoinAndLeaveWithTheirSubscriptions) {
  platform::TEvent<int> event;
  std::vector<std::string> told;
  auto first = event.Join([&](int n) { told.push_back("first " + std::to_string(n)); });
  platform::TEvent<int>::TSubscription second;
  platform::TEvent<int>::TSubscription late;
  second = event.Join([&](int n) {
    told.push_back("second " + std::to_string(n));
    // The listener goes on using its captures after leaving, so it has to stay alive until it
    // returns.
    second.Leave();  // leaves while told
    // Joined while 1 is being told, so the first number it hears is 2.
    late = event.Join([&](int m) { told.push_back("late " + std::to_string(m)); });
  });
  event(1);
  event(2);
  {
    auto brief = event.Join([&](int) { told.push_back("brief"); });
    event(3);
  }
  first.Leave();
  event(4);
  EXPECT_EQ(told, (std::vector<std::string>{"first 1", "second 1", "first 2", "late 2", "first 3",
                                            "late 3", "brief", "late 4"}));
  EXPECT_TRUE(event.Heard());
  late.Leave();
  EXPECT_FALSE(event.Heard());
}

}  // namespace
