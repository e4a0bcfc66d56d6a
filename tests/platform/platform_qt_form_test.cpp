// The real window, driven through its widgets on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "facsSteer.h"
#include "gui_wait.h"
#include "qt_application.h"
#include "qt_form.h"
#include "text.h"

namespace {

/// The program's window: the plain form on screen, with its timer running.
struct TShownPlate {
  // Declared before Form, which is built on it and is destroyed first.
  TMovePlate Plate;
  platform::qt::TQtForm Form{Plate};
  TShownPlate() {
    Form.AddTimer(Plate.Timer1);
    Form.Show();
  }
};

// Opens a fresh window for each test and gives access to both sides of it: the plain controls
// through Plate and the Qt widgets through Form and Widget.
class WindowTest : public testing::Test {
 protected:
  void SetUp() override { Open('.'); }
  void TearDown() override {
    // The window goes before the separator is put back, so no live window sees its number format
    // change.
    Shown.reset();
    platform::SetDecimalSeparator(SavedSeparator);
  }
  void Open(char separator) {
    // The old window is destroyed first and the new one is built after the separator is set,
    // because its labels are written in that format while it is built.
    Shown.reset();
    platform::SetDecimalSeparator(separator);
    Shown = std::make_unique<TShownPlate>();
  }

  TMovePlate& Plate() { return Shown->Plate; }
  platform::qt::TQtForm& Form() { return Shown->Form; }
  // Finds the Qt widget behind a control and checks its type. A missing or differently typed
  // widget throws with the control's name, which fails the test without a null pointer being used.
  template <class T>
  T& Widget(const platform::TControl& control) {
    auto* widget = dynamic_cast<T*>(Form().WidgetOf(control));
    if (!widget) throw std::runtime_error("no widget for " + control.Name);
    return *widget;
  }
  // Reads what the Qt label displays, not the caption stored in the control, so it also proves
  // that the caption reached the screen.
  QString Shown_(const platform::TLabel& label) { return Widget<QLabel>(label).text(); }
  void Click(platform::TButton& button) {
    QTest::mouseClick(&Widget<QPushButton>(button), Qt::LeftButton);
  }
  // Replaces the field's text by key presses, as a user would. An empty text sends no keys after
  // the Backspace and so leaves the field empty, which one of the settings cases relies on.
  void Type(platform::TEdit& edit, const QString& text) {
    QLineEdit& line = Widget<QLineEdit>(edit);
    line.selectAll();
    QTest::keyClick(&line, Qt::Key_Backspace);
    QTest::keyClicks(&line, text);
  }
  bool TicksRunning() { return Form().TimerOf(Plate().Timer1)->isActive(); }
  // Waits for strictly more steps than count, so TicksPast(0) waits for the first tick of a new
  // run.
  bool TicksPast(std::uint32_t count) {
    return RunUntil([&] { return Plate().World().StepCount() > count; });
  }

  // Read when the fixture is constructed, which is before SetUp sets a separator of its own.
  char SavedSeparator = platform::DecimalSeparator();
  std::unique_ptr<TShownPlate> Shown;
};

// --- Start ------------------------------------------------------------------------

struct TStartCase {
  char Separator;
  const char* TravelRate;
};
// GoogleTest finds this function by its name and uses it to describe a failing case; without it
// the struct would be printed as raw bytes.
void PrintTo(const TStartCase& c, std::ostream* os) { *os << "separator " << c.Separator; }

class WindowStartTest : public WindowTest, public testing::WithParamInterface<TStartCase> {};

TEST_P(WindowStartTest, ShowsDesignValuesThenTicksInTheUsersNumberFormat) {
  // SetUp has already opened a window with a full stop; this replaces it with one in the case's
  // format.
  Open(GetParam().Separator);
  QWidget& window = *Form().Window();
  EXPECT_EQ(window.windowTitle(), "Tomvelar");
  EXPECT_TRUE(window.isMaximized());
  EXPECT_EQ(Shown_(Plate().Lbl_ProdKost), "100");
  EXPECT_EQ(Shown_(Plate().Lbl_FahrtKost), GetParam().TravelRate);
  EXPECT_EQ(Shown_(Plate().Lbl_Skalen), "1");
  EXPECT_EQ(Widget<QLineEdit>(Plate().Edit_anzAg).text(), "10");
  EXPECT_EQ(Widget<QLineEdit>(Plate().Edit_size).text(), "6");
  EXPECT_EQ(Shown_(Plate().lbl_Steps), "lbl_Steps");  // no tick has run yet

  // The labels are read back at every tick in the same format.
  ASSERT_TRUE(TicksPast(20));
  // The label started with the caption \"lbl_Steps\", which does not parse, so a number here shows
  // that ticks write it. The absent message box shows that they could also read the other labels,
  // even with a comma.
  bool counted = false;
  Shown_(Plate().lbl_Steps).toUInt(&counted);
  EXPECT_TRUE(counted);
  EXPECT_EQ(Form().MessageBox(), nullptr);
}

// The travel rate belongs to bar position 25: 25 * 2 / 1000 = 0.05.
INSTANTIATE_TEST_SUITE_P(Separators, WindowStartTest,
                         testing::Values(TStartCase{'.', "0.05"}, TStartCase{',', "0,05"}));

TEST_F(WindowTest, UsesTahomaMetricsAndTheDesktopPalette) {
  ASSERT_TRUE(platform::qt::LoadTahoma()) << "fonts-wine is missing";
  // QFontInfo describes the font really used rather than the one asked for, so a silent substitute
  // for Tahoma would show up here.
  const QFontInfo form(Form().Window()->font());
  EXPECT_EQ(form.family(), "Tahoma");
  EXPECT_EQ(form.pixelSize(), 10);
  EXPECT_EQ(QFontInfo(Widget<QPushButton>(Plate().B_setup).font()).pixelSize(), 10);
  EXPECT_EQ(QFontInfo(Widget<QLabel>(Plate().Label12).font()).pixelSize(), 11);

  // Expected colours are taken from the running desktop's palette, so the test holds under
  // different themes. Label12 is the exception: its text must be black whatever the theme.
  const QPalette desktop = QApplication::palette();
  EXPECT_EQ(Form().Window()->palette().color(QPalette::Window), desktop.color(QPalette::Light));
  QWidget& group3 = *Form().WidgetOf(Plate().GroupBox3);
  EXPECT_EQ(group3.palette().color(QPalette::WindowText),
            QApplication::palette("QMenu").color(QPalette::Text));
  EXPECT_EQ(Widget<QLabel>(Plate().Label12).palette().color(QPalette::WindowText), Qt::black);
}

TEST_F(WindowTest, EveryControlSitsAtItsDesignPlace) {
  // A std::function, because the lambda calls itself for the children of each control. Both
  // rectangles are relative to the parent, so a misplaced parent does not make its children fail
  // too.
  std::function<void(const platform::TControl&)> check = [&](const platform::TControl& control) {
    for (const platform::TControl* child : control.Children()) {
      const QRect design(child->Left(), child->Top(), child->Width(), child->Height());
      const QRect shown = Form().WidgetOf(*child)->geometry();
      // A label may grow to fit its text, never shrink or move its top.
      if (dynamic_cast<const platform::TLabel*>(child)) {
        EXPECT_TRUE(shown.contains(design)) << child->Name;
        EXPECT_EQ(shown.top(), design.top()) << child->Name;
      } else {
        EXPECT_EQ(shown, design) << child->Name;
      }
      check(*child);
    }
  };
  // The form itself is where the walk starts and is not compared, since its window is maximized.
  check(Plate());
}

TEST_F(WindowTest, TabOrderFollowsTheDesign) {
  const std::vector<std::string> expected = {
      "B_reset",      "B_setup",    "B_stop",      "Edit_anzAg",   "Edit_size",
      "UpD_anzMarkt", "UpD_cellSz", "SB_ProdKost", "SB_FahrtKost", "SB_Skalen"};
  QWidget* widget = Form().WidgetOf(Plate().B_reset);
  std::vector<std::string> order;
  do {
    // The focus chain also links widgets that Tab skips or that are hidden; those are left out of
    // the order.
    if ((widget->focusPolicy() & Qt::TabFocus) && widget->isVisible())
      order.push_back(widget->objectName().toStdString());
    // The chain is a ring, so the walk ends on coming back to B_reset. The limit of 20 names stops
    // it should the ring not lead back there.
    widget = widget->nextInFocusChain();
  } while (widget != Form().WidgetOf(Plate().B_reset) && order.size() < 20);
  EXPECT_EQ(order, expected);
}

// --- Buttons ----------------------------------------------------------------------

TEST_F(WindowTest, NewSetupBuildsANewRunAndKeepsTheLastCountUntilItsFirstTick) {
  // Thirty ticks make the old count large enough for the last check, where the new run's count
  // must be lower.
  ASSERT_TRUE(TicksPast(30));
  Click(Plate().B_stop);
  const QString lastCount = Shown_(Plate().lbl_Steps);
  // A QPointer turns null when its widget is destroyed, so it can tell a deleted picture from one
  // that is merely hidden.
  const QPointer<QWidget> oldPicture = Form().WidgetOf(*Plate().DisplayImage);

  Click(Plate().B_setup);
  EXPECT_EQ(Plate().World().StepCount(), 0u);
  // The setup resets the world's count at once, but the label is written by a tick, and the timer
  // is stopped here.
  EXPECT_EQ(Shown_(Plate().lbl_Steps), lastCount);
  EXPECT_TRUE(oldPicture.isNull());
  // The setup replaces the image, so the widget is looked up again through the new DisplayImage.
  QWidget* picture = Form().WidgetOf(*Plate().DisplayImage);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->geometry(), QRect(0, 0, 404, 404));
  // The search covers all descendants of the panel, so a leftover picture from the old run would
  // make this 2.
  EXPECT_EQ(picture->parentWidget()->findChildren<QWidget*>().size(), 1);

  // The same button starts the ticks again.
  Click(Plate().B_stop);
  ASSERT_TRUE(TicksPast(0));
  EXPECT_LT(Shown_(Plate().lbl_Steps).toUInt(), lastCount.toUInt());
}

TEST_F(WindowTest, StartStopTwiceResumesWithStateAndCountUnchanged) {
  ASSERT_TRUE(TicksPast(10));
  Click(Plate().B_stop);
  EXPECT_FALSE(TicksRunning());
  const std::uint32_t count = Plate().World().StepCount();
  const QString label = Shown_(Plate().lbl_Steps);
  std::vector<double> prices;
  // Prices are copied so that the paused run can be compared in its state as well as in its step
  // count.
  for (const auto& market : Plate().World().Markets()) prices.push_back(market->Price);

  // Gives a timer that was still running the time to tick before the state is compared.
  RunFor(50);
  EXPECT_EQ(Plate().World().StepCount(), count);
  EXPECT_EQ(Shown_(Plate().lbl_Steps), label);
  for (int k = 0; k < Plate().World().Markets().Count(); ++k)
    EXPECT_EQ(Plate().World().Markets()[k].Price, prices[static_cast<std::size_t>(k)]);

  Click(Plate().B_stop);
  EXPECT_TRUE(TicksRunning());
  ASSERT_TRUE(TicksPast(count));
  // Allows the label to trail the world's own count, which is already above count at this point.
  EXPECT_GE(Shown_(Plate().lbl_Steps).toUInt(), count);
}

// MoveBars decides whether the bars leave their presets before the reset; the texts are what the
// three labels must show after it.
struct TResetCase {
  bool MoveBars;
  const char* ProdKost;
  const char* FahrtKost;
  const char* Skalen;
};
void PrintTo(const TResetCase& c, std::ostream* os) {
  *os << (c.MoveBars ? "bars moved" : "bars at the presets");
}

class WindowResetTest : public WindowTest, public testing::WithParamInterface<TResetCase> {};

TEST_P(WindowResetTest, PresetsTheControlsWithoutTouchingTheRun) {
  ASSERT_TRUE(TicksPast(3));
  Click(Plate().B_stop);  // the labels below would not read as numbers at a tick
  if (GetParam().MoveBars) {
    // These positions differ from the presets 100, 25 and 100, so the reset really moves each bar
    // and its handler rewrites the label. Without the move the reset sets the positions the bars
    // already have, and no change is reported.
    Widget<QScrollBar>(Plate().SB_ProdKost).setValue(250);
    Widget<QScrollBar>(Plate().SB_FahrtKost).setValue(60);
    Widget<QScrollBar>(Plate().SB_Skalen).setValue(300);
  }
  // A label keeps this text unless its bar's change handler runs.
  for (platform::TLabel* label :
       {&Plate().Lbl_ProdKost, &Plate().Lbl_FahrtKost, &Plate().Lbl_Skalen})
    label->SetCaption("untouched");
  // Typed values that differ from the presets 8 and 7, so the reset has something to replace.
  Type(Plate().Edit_anzAg, "42");
  Type(Plate().Edit_size, "3");
  const std::uint32_t count = Plate().World().StepCount();

  Click(Plate().B_reset);
  EXPECT_EQ(Widget<QLineEdit>(Plate().Edit_anzAg).text(), "8");
  EXPECT_EQ(Widget<QLineEdit>(Plate().Edit_size).text(), "7");
  EXPECT_EQ(Widget<QScrollBar>(Plate().SB_ProdKost).value(), 100);
  EXPECT_EQ(Widget<QScrollBar>(Plate().SB_FahrtKost).value(), 25);
  EXPECT_EQ(Widget<QScrollBar>(Plate().SB_Skalen).value(), 100);
  EXPECT_EQ(Shown_(Plate().Lbl_ProdKost), GetParam().ProdKost);
  EXPECT_EQ(Shown_(Plate().Lbl_FahrtKost), GetParam().FahrtKost);
  EXPECT_EQ(Shown_(Plate().Lbl_Skalen), GetParam().Skalen);
  EXPECT_EQ(Plate().World().StepCount(), count);
  // The field now says 8, but the run keeps its 10 markets: the reset changes controls, and a new
  // run needs B_setup.
  EXPECT_EQ(Plate().World().Markets().Count(), 10);
}

INSTANTIATE_TEST_SUITE_P(Bars, WindowResetTest,
                         testing::Values(TResetCase{false, "untouched", "untouched", "untouched"},
                                         TResetCase{true, "100", "0.05", "1"}));

TEST_F(WindowTest, SpinArrowsStepTheFieldWhichStaysFreeText) {
  QWidget& spin = *Form().WidgetOf(Plate().UpD_anzMarkt);
  // The arrows are found by object name, so renaming them in the form breaks this lookup.
  auto* up = spin.findChild<QToolButton*>("up");
  auto* down = spin.findChild<QToolButton*>("down");
  QLineEdit& field = Widget<QLineEdit>(Plate().Edit_anzAg);
  QTest::mouseClick(up, Qt::LeftButton);
  EXPECT_EQ(field.text(), "11");
  QTest::mouseClick(down, Qt::LeftButton);
  QTest::mouseClick(down, Qt::LeftButton);
  EXPECT_EQ(field.text(), "9");

  Type(Plate().Edit_anzAg, "70000");
  // The typed value reaches the control uncut; the limit is applied when an arrow is clicked.
  EXPECT_EQ(Plate().Edit_anzAg.Text(), "70000");
  QTest::mouseClick(up, Qt::LeftButton);
  EXPECT_EQ(field.text(), "100");  // at most its maximum
}

// --- Scroll bars ------------------------------------------------------------------

struct TBarCase {
  QAbstractSlider::SliderAction Action;
  int Position;
  const char* Skalen;
};
void PrintTo(const TBarCase& c, std::ostream* os) {
  switch (c.Action) {
    case QAbstractSlider::SliderToMinimum:
      *os << "to the minimum";
      break;
    case QAbstractSlider::SliderToMaximum:
      *os << "to the maximum";
      break;
    case QAbstractSlider::SliderSingleStepAdd:
      *os << "one arrow click";
      break;
    // Just the two page actions of the table below get here.
    default:
      *os << "a page " << (c.Action == QAbstractSlider::SliderPageStepAdd ? "up" : "down");
  }
}

class WindowBarTest : public WindowTest, public testing::WithParamInterface<TBarCase> {};

TEST_P(WindowBarTest, SkalenLabelFollowsAtOnce) {
  QScrollBar& bar = Widget<QScrollBar>(Plate().SB_Skalen);
  // Triggers the action as a click on the bar would and calls the handlers before it returns, so
  // both values can be checked without running the event loop.
  bar.triggerAction(GetParam().Action);
  EXPECT_EQ(Plate().SB_Skalen.Position(), GetParam().Position);
  EXPECT_EQ(Shown_(Plate().Lbl_Skalen), GetParam().Skalen);  // before any event runs
}

// The bar starts at 100 and a label is position / 1000 + 0.9: 80 gives 0.98, 101 gives 1.001 and
// 400 gives 1.3. An arrow moves by 1 and a page by 10.
INSTANTIATE_TEST_SUITE_P(Actions, WindowBarTest,
                         testing::Values(TBarCase{QAbstractSlider::SliderToMinimum, 80, "0.98"},
                                         TBarCase{QAbstractSlider::SliderToMaximum, 400, "1.3"},
                                         TBarCase{QAbstractSlider::SliderSingleStepAdd, 101,
                                                  "1.001"},
                                         TBarCase{QAbstractSlider::SliderPageStepAdd, 110, "1.01"},
                                         TBarCase{QAbstractSlider::SliderPageStepSub, 90, "0.99"}));

TEST_F(WindowTest, TheScrollBarWithTheKeyboardFocusShowsIt) {
  QWidget& window = *Form().Window();
  window.activateWindow();
  // A widget gets the keyboard focus only in an active window, so the test waits for that first.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QScrollBar& skalen = Widget<QScrollBar>(Plate().SB_Skalen);
  QScrollBar& fahrtKost = Widget<QScrollBar>(Plate().SB_FahrtKost);
  fahrtKost.setFocus(Qt::TabFocusReason);
  // Taken while another bar has the focus, so the two pictures of this bar differ in nothing but
  // the focus.
  const QImage without = skalen.grab().toImage();
  skalen.setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(skalen.hasFocus());
  EXPECT_NE(skalen.grab().toImage(), without);  // its keys move it: it says so
  fahrtKost.setFocus(Qt::TabFocusReason);
  // Once the focus has gone, the mark must vanish without a trace.
  EXPECT_EQ(skalen.grab().toImage(), without);
}

// --- Resizing ---------------------------------------------------------------------

struct TResizeCase {
  int Width, Height;  // outer size
  int Left, Top;      // Panel1, centred with ties to even
};
void PrintTo(const TResizeCase& c, std::ostream* os) { *os << c.Width << "x" << c.Height; }

class WindowResizeTest : public WindowTest, public testing::WithParamInterface<TResizeCase> {};

TEST_P(WindowResizeTest, CentresPanel1AndKeepsSizes) {
  QWidget& window = *Form().Window();
  // The window opens maximized and has to leave that state before it can be given a size.
  window.showNormal();
  // The table gives the outer size, frame included, which is what Panel1 is
  // centred in; the offscreen platform draws a frame of its own.
  const QSize frame = window.frameGeometry().size() - window.size();
  // resize() takes the size without the frame, so the frame is subtracted to reach the outer size
  // of the case.
  window.resize(QSize(GetParam().Width, GetParam().Height) - frame);
  // The new size reaches the form through an event, so the test waits until the plain form reports
  // it.
  ASSERT_TRUE(RunUntil([&] { return Plate().Width() == GetParam().Width; }));
  ASSERT_EQ(Plate().Height(), GetParam().Height);
  EXPECT_EQ(Form().WidgetOf(Plate().Panel1)->geometry(),
            QRect(GetParam().Left, GetParam().Top, 684, 420));
  EXPECT_EQ(Form().WidgetOf(Plate().ZeichenPanel)->size(), QSize(404, 404));
  EXPECT_EQ(Form().WidgetOf(Plate().GroupBox3)->size(), QSize(257, 117));
  EXPECT_EQ(Form().WidgetOf(Plate().B_reset)->size(), QSize(155, 25));
}

INSTANTIATE_TEST_SUITE_P(Sizes, WindowResizeTest,
                         testing::Values(TResizeCase{1000, 700, 158, 140},
                                         TResizeCase{1001, 801, 158, 190},
                                         TResizeCase{1003, 803, 160, 192}));

// A window too small for Panel1 (or a large scale factor, or panels beside
// the form) keeps every control reachable: the form's area scrolls.
TEST_F(WindowTest, ASmallWindowScrollsTheFormToEveryControl) {
  QWidget& window = *Form().Window();
  window.showNormal();
  RunFor(100);  // back to the design's size first
  window.resize(500, 400);
  ASSERT_TRUE(RunUntil([&] { return window.size() == QSize(500, 400); }));
  RunFor(50);
  auto* area = window.findChild<QScrollArea*>("formArea");
  ASSERT_NE(area, nullptr);
  const QRect client = Form().Client()->rect();
  const QRect panel = Form().WidgetOf(Plate().Panel1)->geometry();
  // Centring in a width of 500 would put Panel1 at (500 - 684) / 2 = -92, where scrolling cannot
  // reach. The client area must therefore stay large enough to hold the whole panel.
  EXPECT_TRUE(client.contains(panel)) << panel.x() << "," << panel.y();
  // A maximum above zero means there is something to scroll to, here in both directions.
  EXPECT_GT(area->horizontalScrollBar()->maximum(), 0);
  EXPECT_GT(area->verticalScrollBar()->maximum(), 0);
  const std::vector<const platform::TControl*> controls = {&Plate().B_stop, &Plate().SB_Skalen,
                                                           &Plate().SB_ProdKost, &Plate().B_reset};
  for (const platform::TControl* control : controls) {
    QWidget* widget = Form().WidgetOf(*control);
    area->ensureWidgetVisible(widget, 0, 0);
    // The widget's corner is translated into the viewport's coordinates after scrolling; the
    // control must then be visible as a whole, not just by an edge.
    const QRect shown(widget->mapTo(area->viewport(), QPoint(0, 0)), widget->size());
    EXPECT_TRUE(area->viewport()->rect().contains(shown)) << control->Name;
  }
}

// --- Failures ---------------------------------------------------------------------

struct TSettingsCase {
  const char* Markets;
  const char* CellSize;
};
void PrintTo(const TSettingsCase& c, std::ostream* os) {
  *os << "markets '" << c.Markets << "' cell size '" << c.CellSize << "'";
}

class WindowSettingsTest : public WindowTest, public testing::WithParamInterface<TSettingsCase> {};

TEST_P(WindowSettingsTest, UnusableSettingsShowAMessageAndTheRunGoesOn) {
  ASSERT_TRUE(TicksPast(3));
  Type(Plate().Edit_anzAg, GetParam().Markets);
  Type(Plate().Edit_size, GetParam().CellSize);
  Click(Plate().B_setup);

  QMessageBox* box = Form().MessageBox();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isVisible());
  // A modal box would block the window; the run has to go on while the message is up.
  EXPECT_FALSE(box->isModal());
  // Checked apart from the next line, because two empty texts would also be equal.
  EXPECT_FALSE(box->text().isEmpty());
  EXPECT_EQ(box->text().toStdString(), Plate().LastMessage());
  // The failed setup must leave the old run in place, with its 10 markets.
  EXPECT_EQ(Plate().World().Markets().Count(), 10);
  const std::uint32_t count = Plate().World().StepCount();
  EXPECT_TRUE(TicksPast(count + 5));
}

// One field is bad in each case and the other is usable, so the message has a single cause: a
// word, a zero cell size, zero markets or an empty field.
INSTANTIATE_TEST_SUITE_P(Texts, WindowSettingsTest,
                         testing::Values(TSettingsCase{"ten", "6"}, TSettingsCase{"10", "0"},
                                         TSettingsCase{"0", "6"}, TSettingsCase{"", "6"}));

TEST_F(WindowTest, AHandlerThatThrowsShowsItsMessageAndTheProgramGoesOn) {
  ASSERT_TRUE(TicksPast(3));
  Plate().Lbl_Skalen.SetCaption("x");  // the next tick cannot read it
  // The failure happens inside a timer tick, and an exception must not travel through Qt's event
  // loop, so the form has to catch it and show the box.
  ASSERT_TRUE(RunUntil([&] { return Form().MessageBox() && Form().MessageBox()->isVisible(); }));
  EXPECT_TRUE(Form().MessageBox()->text().contains("'x'"));

  // Moving the bar rewrites the label as 120 / 1000 + 0.9 = 1.02, which the ticks can read again.
  Widget<QScrollBar>(Plate().SB_Skalen).setValue(120);
  const std::uint32_t count = Plate().World().StepCount();
  EXPECT_TRUE(TicksPast(count + 5));
}

// --- Picture and closing ----------------------------------------------------------

TEST_F(WindowTest, PictureShowsTheDisplayImagePixelsOneToOne) {
  ASSERT_TRUE(TicksPast(5));
  // Stopped so that the screen and the image's pixels are from the same step; the short wait after
  // it lets a pending repaint finish.
  Click(Plate().B_stop);
  RunFor(20);
  QWidget& panel = *Form().WidgetOf(Plate().ZeichenPanel);
  const QImage shot = panel.grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shot.size(), QSize(404, 404));
  EXPECT_EQ(shot.pixelColor(0, 0), QColor(Qt::black));  // the single-line border
  EXPECT_EQ(shot.pixelColor(403, 403), QColor(Qt::black));

  // Inside the border the picture starts at the image's top-left pixel.
  const platform::TSurface& pixels = Plate().DisplayImage->Picture.Data();
  // Differences are counted, so a shifted picture gives one failure and not up to 402 * 402 of
  // them.
  int wrong = 0;
  // The panel's 404 pixels less a one-pixel border on both sides leave 402.
  for (int y = 0; y < 402; ++y) {
    for (int x = 0; x < 402; ++x) {
      const platform::TColor c = pixels.Pixel(x, y);
      // The colour is taken apart into its channels, so the comparison does not depend on how
      // TColor and Qt order them.
      const QColor expected(static_cast<int>(platform::GetRValue(c)),
                            static_cast<int>(platform::GetGValue(c)),
                            static_cast<int>(platform::GetBValue(c)));
      if (shot.pixelColor(x + 1, y + 1) != expected) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST_F(WindowTest, ClosingStopsTheTicksAndReleasesTheRun) {
  ASSERT_TRUE(TicksPast(3));
  // The close is handled before this call returns, so the checks need no waiting. Plate outlives
  // its window here and can still be asked about the emptied world.
  Form().Window()->close();
  EXPECT_FALSE(TicksRunning());
  EXPECT_TRUE(Plate().World().Markets().Empty());
  EXPECT_TRUE(Plate().World().Cells().empty());
}

}  // namespace
