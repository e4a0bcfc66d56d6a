// The window around the form: menus, status bar, panels and run control, and
// what was found when it was tried, driven on the offscreen platform.

#include <QTextBrowser>

#include "dock_panels.h"
#include "lab_fixture.h"

namespace {

// --- Around the form --------------------------------------------------------------

TEST_F(LabTest, MenusBarAndHiddenPanelsSurroundTheFormWhichKeepsItsPlaces) {
  Open();
  QMainWindow& main = Lab().Main();
  QStringList titles;
  for (QAction* menu : main.menuBar()->actions()) titles << menu->text();
  EXPECT_EQ(titles, (QStringList{"&File", "&Run", "E&xamples", "&View", "&Help"}));
  EXPECT_FALSE(main.windowIcon().pixmap(32, 32).isNull());  // Tomvelar's own
  EXPECT_EQ(Lab().StartStopAction()->shortcut(), QKeySequence(Qt::Key_F5));
  EXPECT_EQ(Lab().StepAction()->shortcut(), QKeySequence(Qt::Key_F6));
  EXPECT_EQ(Lab().SavePictureAction()->shortcut(), QKeySequence(QKeySequence::Save));
  EXPECT_FALSE(Lab().InspectorDock()->isVisible());
  EXPECT_FALSE(Lab().PlotsDock()->isVisible());
  EXPECT_EQ(Plate().Timer1.Interval, 1);
  EXPECT_TRUE(Form().TimerOf(Plate().Timer1)->isActive());
  EXPECT_TRUE(main.isMaximized());

  // The form's client is the central widget; Panel1 is centred in the form's
  // outer size, and again when a panel takes room beside it.
  const auto centred = [&] {
    const QRect panel = Form().WidgetOf(Plate().Panel1)->geometry();
    EXPECT_EQ(Form().WidgetOf(Plate().Panel1)->parentWidget(), Form().Client());
    EXPECT_EQ(Plate().ClientWidth, Form().Client()->width());
    EXPECT_TRUE(Form().Client()->rect().contains(panel));  // scrolled to where it does not fit
    EXPECT_EQ(panel.left(), platform::Round(Plate().Width() * 0.5 - 342));
    EXPECT_EQ(panel.top(), platform::Round(Plate().Height() * 0.5 - 210));
  };
  centred();
  const int wide = Plate().ClientWidth;
  Lab().InspectorDock()->show();
  ASSERT_TRUE(RunUntil([&] { return Plate().ClientWidth < wide; }));
  centred();
}

TEST_F(LabTest, AViewEntryBringsItsPanelToTheFront) {
  Open();
  QDockWidget* inspector = Lab().InspectorDock();
  QDockWidget* plots = Lab().PlotsDock();
  // The panels share one place as tabs: the one asked for is the one seen.
  const struct {
    QDockWidget* Entry;  ///< whose View entry is chosen
    QDockWidget* Seen;
    QDockWidget* Unseen;
  } cases[] = {{inspector, inspector, plots},
               {plots, plots, inspector},
               {inspector, plots, inspector},  // hidden again
               {inspector, inspector, plots}};
  const auto seen = [](const QDockWidget* dock) {
    return dock->isVisible() && !dock->widget()->visibleRegion().isEmpty();
  };
  for (const auto& c : cases) {
    c.Entry->toggleViewAction()->trigger();
    RunFor(20);
    EXPECT_TRUE(seen(c.Seen)) << &c - cases;
    EXPECT_FALSE(seen(c.Unseen)) << &c - cases;
    EXPECT_EQ(Lab().SavePlotAction()->isEnabled(), seen(plots));
  }
}

TEST_F(LabTest, StatusBarShowsTickRateMarketsWithCustomersAndSeed) {
  Open();
  ASSERT_TRUE(TicksPast(200));
  RunFor(600);
  Lab().RefreshStatus();
  std::vector<TMarketRow> rows;
  MarketRowsOf(Plate().World(), rows);
  EXPECT_EQ(Lab().TickField()->text(),
            QStringLiteral("tick %1").arg(Plate().World().StepCount() - 1));
  EXPECT_EQ(Lab().TickField()->text(), "tick " + Widget<QLabel>(Plate().lbl_Steps).text());
  EXPECT_TRUE(Lab().RateField()->text().endsWith(" ticks/s"));
  EXPECT_GT(Lab().RateField()->text().section(' ', 0, 0).toInt(), 0);
  EXPECT_EQ(Lab().MarketsField()->text(),
            QStringLiteral("%1 markets with customers").arg(Summarize(rows).ActiveMarkets));
  EXPECT_EQ(Lab().SeedField()->text(), "seed 0");
  Lab().StartStopAction()->trigger();
  EXPECT_EQ(Lab().RateField()->text(), "stopped");
}

// Escape closes a message, which does not take the keys from the window.
TEST_F(LabTest, EscapeClosesAMessage) {
  Open({"--stopped"});
  ASSERT_TRUE(RunUntil([&] { return QApplication::activeWindow() == &Lab().Main(); }));
  Form().Call([this] {
    Plate().Edit_anzAg.SetText("0");
    Plate().B_setup.Click();
  });
  ASSERT_NE(ShownBox(), nullptr);
  QTest::keyClick(&Lab().Main(), Qt::Key_Escape);
  EXPECT_EQ(ShownBox(), nullptr);
}

TEST_F(LabTest, HelpShowsTheCommandLineWithEachLineWhole) {
  Open();
  for (QAction* entry : Lab().Main().menuBar()->actions().last()->menu()->actions())
    if (entry->text() == "&Command line") entry->trigger();
  QMessageBox* box = nullptr;
  ASSERT_TRUE(RunUntil([&] {
    for (QMessageBox* b : Lab().Main().findChildren<QMessageBox*>())
      if (b->isVisible() && b->windowTitle() == "Command line") box = b;
    return box != nullptr;
  }));
  // The usage is a table in columns: no line of it may be broken.
  const QLabel* text = box->findChild<QLabel*>("qt_msgbox_label");
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(text->text().contains("--schedule FILE"));
  const QFontMetrics fixed(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  int longest = 0;
  for (const QString& line : QString::fromUtf8(WindowUsage()).split('\n'))
    longest = std::max(longest, fixed.horizontalAdvance(line));
  EXPECT_GE(text->width(), longest);
  box->close();
}

// --- Run control ------------------------------------------------------------------

TEST_F(LabTest, StepGivesExactlyOneTickAndOnlyWhileStopped) {
  Open();
  ASSERT_TRUE(TicksPast(3));
  EXPECT_FALSE(Lab().StepAction()->isEnabled());
  Lab().StartStopAction()->trigger();  // the same as "start / stop"
  EXPECT_FALSE(Plate().Timer1.Enabled());
  ASSERT_TRUE(Lab().StepAction()->isEnabled());

  const std::uint32_t count = Plate().World().StepCount();
  QTest::keyClick(&Lab().Main(), Qt::Key_F6);
  EXPECT_EQ(Plate().World().StepCount(), count + 1);
  EXPECT_EQ(Plate().lbl_Steps.Caption(), platform::IntToStr(count));
  RunFor(50);
  EXPECT_EQ(Plate().World().StepCount(), count + 1);

  Plate().B_stop.Click();
  EXPECT_FALSE(Lab().StepAction()->isEnabled());
  Lab().Step();  // refused while running
  EXPECT_TRUE(TicksPast(count + 1));
}

TEST_F(LabTest, EachSpeedRunsTheTimerAtItsInterval) {
  Open();
  QTimer& runner = *Form().TimerOf(Plate().Timer1);
  for (std::size_t i = 0; i < kRunSpeeds.size(); ++i) {
    Lab().SpeedAction(i)->trigger();
    EXPECT_TRUE(Lab().SpeedAction(i)->isChecked());
    EXPECT_EQ(Plate().Timer1.Interval, kRunSpeeds[i].IntervalMs) << kRunSpeeds[i].Name;
    EXPECT_EQ(runner.interval(), kRunSpeeds[i].IntervalMs) << kRunSpeeds[i].Name;
    EXPECT_TRUE(runner.isActive()) << kRunSpeeds[i].Name;
    // Stopping and starting keeps the speed.
    Lab().StartStopAction()->trigger();
    EXPECT_FALSE(runner.isActive());
    Lab().StartStopAction()->trigger();
    EXPECT_EQ(runner.interval(), kRunSpeeds[i].IntervalMs);
    if (kRunSpeeds[i].IntervalMs <= 10) {
      EXPECT_TRUE(TicksPast(Plate().World().StepCount() + 3));
    }
  }
  // As fast as possible gives more ticks per event loop pass than the timer.
  const std::uint32_t before = Plate().World().StepCount();
  RunFor(200);
  EXPECT_GT(Plate().World().StepCount() - before, 200u);
}

TEST_F(LabTest, AsFastAsPossibleStillAnswersInput) {
  Open();
  Lab().SetSpeed(kRunSpeeds.size() - 1);
  ASSERT_TRUE(TicksPast(50));
  QLineEdit& field = Widget<QLineEdit>(Plate().Edit_anzAg);
  QApplication::postEvent(&field, new QKeyEvent(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, "5"));
  bool answered = false;
  QTimer::singleShot(0, [&] { answered = true; });
  const std::uint32_t count = Plate().World().StepCount();
  ASSERT_TRUE(RunUntil([&] { return answered && field.text().endsWith('5'); }));
  EXPECT_EQ(Plate().Edit_anzAg.Text(), field.text().toStdString());
  EXPECT_TRUE(TicksPast(count + 10));
}

// --- What was found when it was tried ---------------------------------------------

TEST_F(LabTest, LeavingMaximizedGivesTheDesignSizeCentredWithTheCaptionInView) {
  Open();
  QMainWindow& main = Lab().Main();
  ASSERT_TRUE(main.isMaximized());
  main.showNormal();
  ASSERT_TRUE(RunUntil([&] { return !main.isMaximized(); }));
  RunFor(50);
  EXPECT_EQ(main.centralWidget()->size(), QSize(729, 459));
  EXPECT_EQ(Plate().ClientWidth, 729);
  EXPECT_EQ(Plate().ClientHeight, 459);
  const QRect screen = main.screen()->availableGeometry();
  const QRect frame = main.frameGeometry();
  EXPECT_GE(frame.top(), screen.top());
  EXPECT_LE(std::abs(frame.center().x() - screen.center().x()), 1);
  if (frame.height() <= screen.height()) {
    EXPECT_LE(std::abs(frame.center().y() - screen.center().y()), 1);
  }
}

TEST_F(LabTest, UnMaximizedAPanelOpensBesideTheFormAndTakesNoneOfItsRoom) {
  Open();
  QMainWindow& main = Lab().Main();
  RunFor(100);  // maximized on a real display, too
  main.showNormal();
  ASSERT_TRUE(RunUntil([&] { return !main.isMaximized(); }));
  RunFor(50);
  const QSize design(729, 459);
  ASSERT_EQ(main.centralWidget()->size(), design);
  const int narrow = main.width();
  for (QDockWidget* panel : {Lab().InspectorDock(), Lab().PlotsDock()}) {
    panel->show();
    ASSERT_TRUE(RunUntil([&] { return main.width() > narrow; }))
        << panel->windowTitle().toStdString();
    RunFor(50);
    const QWidget& form = *main.centralWidget();
    EXPECT_EQ(form.size().expandedTo(design), form.size()) << panel->windowTitle().toStdString();
    EXPECT_TRUE(form.rect().contains(Form().WidgetOf(Plate().Panel1)->geometry()));
    panel->hide();
    RunFor(50);
  }
  // Maximized, the panels share the screen with the form as it has room.
  main.showMaximized();
  ASSERT_TRUE(RunUntil([&] { return main.isMaximized(); }));
  EXPECT_EQ(main.centralWidget()->minimumSize(), QSize(0, 0));
}

TEST_F(LabTest, ScrollBarKeysMoveAsOnTheClassicDesktop) {
  Open();
  QScrollBar& bar = Widget<QScrollBar>(Plate().SB_Skalen);
  const struct {
    Qt::Key Key;
    int Position;
  } cases[] = {{Qt::Key_Right, 101}, {Qt::Key_Down, 101},     {Qt::Key_Left, 99},
               {Qt::Key_Up, 99},     {Qt::Key_PageDown, 110}, {Qt::Key_PageUp, 90},
               {Qt::Key_Home, 80},   {Qt::Key_End, 400}};
  for (const auto& c : cases) {
    Plate().SB_Skalen.SetPosition(100);
    QTest::keyClick(&bar, c.Key);
    EXPECT_EQ(Plate().SB_Skalen.Position(), c.Position)
        << QKeySequence(c.Key).toString().toStdString();
    EXPECT_EQ(Plate().Lbl_Skalen.Caption(), SkalenText(c.Position));
  }
}

TEST_F(LabTest, EnterInEitherFieldSetsUpAnew) {
  Open();
  for (auto [edit, text] :
       {std::pair{&Plate().Edit_anzAg, "7"}, std::pair{&Plate().Edit_size, "9"}}) {
    QLineEdit& field = Widget<QLineEdit>(*edit);
    field.selectAll();
    QTest::keyClicks(&field, text);
    const std::uint32_t seed = Plate().RandomGen.State;
    QTest::keyClick(&field, Qt::Key_Return);
    EXPECT_EQ(Plate().World().Def().Seed, seed);  // a new setup started from there
    EXPECT_EQ(Plate().World().StepCount(), 0u);
  }
  EXPECT_EQ(Plate().World().Def().MarketCount, 7);
  EXPECT_EQ(Plate().World().Def().CellSize, 9);
}

TEST_F(LabTest, ASettingMessageIsClearAndOpensBesideThePanelNotOverTheFields) {
  const struct {
    const char* Markets;
    const char* CellSize;
    bool Inspector;  ///< the panel beside the form leaves it less room
    const char* Says;
  } cases[] = {{"0", "6", false, "number of markets: must be at least 1, not 0."},
               {"10", "808", false, "picture stays empty"},
               {"0", "6", true, "number of markets: must be at least 1, not 0."}};
  for (const auto& c : cases) {
    Open();
    if (c.Inspector) {
      Lab().InspectorDock()->show();
      RunFor(50);
    }
    QLineEdit& markets = Widget<QLineEdit>(Plate().Edit_anzAg);
    QLineEdit& size = Widget<QLineEdit>(Plate().Edit_size);
    markets.selectAll();
    QTest::keyClicks(&markets, c.Markets);
    size.selectAll();
    QTest::keyClicks(&size, c.CellSize);
    QTest::keyClick(&size, Qt::Key_Return);
    QMessageBox* box = ShownBox();
    ASSERT_NE(box, nullptr) << c.Markets << " " << c.CellSize;
    EXPECT_TRUE(box->text().contains(c.Says)) << box->text().toStdString();
    EXPECT_FALSE(box->frameGeometry().intersects(Global(*Form().WidgetOf(Plate().GroupBox1))))
        << c.Says << (c.Inspector ? ", with the inspector" : "");
    EXPECT_TRUE(box->screen()->availableGeometry().contains(box->geometry()));
  }
}

}  // namespace

namespace {

// A message about a field leaves the keys with the window, and closes when a
// new Setup accepts the field; one that the setup itself gives stays.
TEST_F(LabTest, AFieldsMessageKeepsTheKeysAndClosesWhenTheFieldIsAccepted) {
  Open({"--stopped"});
  Plate().Edit_anzAg.SetText("0");
  Plate().B_setup.Click();
  QMessageBox* box = Form().MessageBox();
  ASSERT_TRUE(box && box->isVisible());
  RunFor(20);
  const std::uint32_t count = Plate().World().StepCount();
  QTest::keyClick(box, Qt::Key_F6);
  EXPECT_EQ(Plate().World().StepCount(), count + 1);  // F6 steps while the message shows

  Plate().Edit_anzAg.SetText("12");
  Plate().B_setup.Click();
  EXPECT_FALSE(box->isVisible());  // the field is accepted
  Plate().Edit_anzAg.SetText("70000");
  Plate().B_setup.Click();
  EXPECT_TRUE(box->isVisible());  // the setup's own note
  EXPECT_TRUE(box->text().contains("4464"));
}

}  // namespace

namespace {

// Where a floated panel goes: clear of the form, beside it on the screen, as
// near to where it was as it can be, smaller if need be, and nowhere when no
// side has room.
TEST(FloatingPanelPlaceTest, KeepsClearOfTheFormOnTheScreen) {
  const QRect screen(0, 0, 1920, 1080);
  const QRect form(100, 100, 729, 459);  // 100..828 × 100..558
  const QSize minimum(200, 150);
  const struct {
    const char* What;
    QRect Panel;
    QRect Form;
    std::optional<QRect> Place;
  } cases[] = {
      {"clear already", {900, 100, 400, 300}, form, QRect(900, 100, 400, 300)},
      {"pulled onto the screen", {1700, -20, 400, 300}, form, QRect(1520, 0, 400, 300)},
      {"right of the form", {700, 200, 400, 300}, form, QRect(829, 200, 400, 300)},
      {"kept on the screen", {700, 400, 400, 800}, form, QRect(829, 280, 400, 800)},
      {"below when the right is full",
       {1300, 200, 600, 400},
       QRect(1300, 0, 500, 500),
       QRect(1300, 500, 600, 400)},
      {"smaller, on the side with the most room",
       {0, 0, 1900, 1000},
       QRect(0, 0, 1500, 700),
       QRect(0, 700, 1900, 380)},
      {"nowhere", {0, 0, 300, 300}, QRect(0, 0, 1800, 1000), std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PlaceClearOf(c.Panel, minimum, c.Form, screen), c.Place) << c.What;
  }
}

/// The form's part of the screen that the window shows.
QRect FormOnScreen(TLabWindow& lab, platform::qt::TQtForm& form, const TMovePlate& plate) {
  return platform::qt::ScreenRect(*form.WidgetOf(plate.Panel1)) &
         platform::qt::ScreenRect(*lab.Main().centralWidget());
}

// A screen with no room beside the form (the offscreen platform's 800 × 600):
// a panel floated over the form docks again and the status bar says why.
TEST_F(LabTest, APanelFloatedWhereTheScreenHasNoRoomBesideTheFormDocksAgain) {
  Open({"--plots"});
  QDockWidget& plots = *Lab().PlotsDock();
  ASSERT_TRUE(RunUntil([&] { return plots.isVisible(); }));
  plots.setFloating(true);
  plots.move(FormOnScreen(Lab(), Form(), Plate()).topLeft());
  ASSERT_TRUE(RunUntil([&] { return !plots.isFloating(); }));
  EXPECT_TRUE(plots.isVisible());
  EXPECT_TRUE(Lab().Main().statusBar()->currentMessage().contains("no room for the Plots panel"));
}

// On a screen with room (run on a wide offscreen screen), a panel floated or
// shown over the form moves beside it, whole on the screen.

TEST_F(LabOnAWideScreenTest, AFloatedPanelMovesBesideTheFormAndStaysThere) {
  Open({"--plots"});
  if (Lab().Main().screen()->availableGeometry().width() < 1600)
    GTEST_SKIP() << "needs a screen 1600 pixels wide";
  QMainWindow& main = Lab().Main();
  main.showNormal();
  ASSERT_TRUE(RunUntil([&] { return !main.isMaximized(); }));
  const QRect screen = main.screen()->availableGeometry();
  for (QDockWidget* panel : {Lab().PlotsDock(), Lab().GuideDock()}) {
    panel->show();
    panel->setFloating(true);
    const QRect form = FormOnScreen(Lab(), Form(), Plate());
    panel->move(form.center());
    panel->hide();
    panel->show();  // shown again over the form
    ASSERT_TRUE(RunUntil([&] { return !panel->frameGeometry().intersects(form); }))
        << panel->windowTitle().toStdString();
    EXPECT_TRUE(panel->isFloating());
    EXPECT_TRUE(screen.contains(panel->frameGeometry()));
    EXPECT_GT(panel->frameGeometry().left(), form.right());  // on its right
    // Moved by the user, it stays where it is put.
    const QPoint put = panel->pos() + QPoint(20, 20);
    panel->move(put);
    RunFor(50);
    EXPECT_EQ(panel->pos(), put);
  }
}

// Maximized, the form lies centred in a larger area: a panel floated beside
// it stays floating where the form's controls leave room, as the form takes
// its place anew in the area the panel left.
TEST_F(LabOnAWideScreenTest, MaximizedAFloatedPanelStaysBesideTheCentredForm) {
  Open({"--plots"});
  if (Lab().Main().screen()->availableGeometry().width() < 1600)
    GTEST_SKIP() << "needs a screen 1600 pixels wide";
  QMainWindow& main = Lab().Main();
  ASSERT_TRUE(RunUntil([&] { return main.isMaximized() && Lab().PlotsDock()->isVisible(); }));
  QDockWidget& plots = *Lab().PlotsDock();
  plots.setFloating(true);
  RunFor(200);
  EXPECT_TRUE(plots.isFloating());
  EXPECT_FALSE(plots.frameGeometry().intersects(FormOnScreen(Lab(), Form(), Plate())));
  EXPECT_TRUE(main.screen()->availableGeometry().contains(plots.frameGeometry()));
}

}  // namespace

namespace {

// At scale factor 2 (run so, on the wide offscreen screen: 960 × 540 in the
// window's pixels), with the Plots open beside the form, no panel covers the
// form's area and every control can be scrolled into view.

TEST_F(LabAtScaleFactorTwoTest, EveryControlStaysReachableWithThePlotsOpen) {
  if (qEnvironmentVariable("QT_SCALE_FACTOR") != QStringLiteral("2"))
    GTEST_SKIP() << "needs QT_SCALE_FACTOR=2";
  Open({"--plots"});
  QMainWindow& main = Lab().Main();
  auto* area = main.findChild<QScrollArea*>("formArea");
  ASSERT_NE(area, nullptr);
  ASSERT_TRUE(RunUntil([&] { return Lab().PlotsDock()->isVisible(); }));
  RunFor(100);
  const QRect viewport = Global(*area->viewport());
  EXPECT_LT(viewport.width(), Form().DesignClientSize().width());  // it has to scroll
  EXPECT_FALSE(Global(*Lab().PlotsDock()).intersects(viewport));
  for (const platform::TControl* control : std::initializer_list<const platform::TControl*>{
           &Plate().Edit_anzAg, &Plate().UpD_anzMarkt, &Plate().Edit_size, &Plate().UpD_cellSz,
           &Plate().B_setup, &Plate().B_stop, &Plate().B_reset, &Plate().SB_Skalen,
           &Plate().SB_FahrtKost, &Plate().SB_ProdKost}) {
    const QWidget& widget = *Form().WidgetOf(*control);
    const QRect within(widget.mapTo(area->widget(), QPoint(0, 0)), widget.size());
    area->ensureVisible(within.center().x(), within.center().y(), within.width() / 2 + 1,
                        within.height() / 2 + 1);
    EXPECT_TRUE(viewport.contains(Global(widget))) << control->Name;
  }
  // The guide opens beside the form as well, whole on the screen, and scrolls.
  Lab().ShowGuide();
  QDockWidget& guide = *Lab().GuideDock();
  ASSERT_TRUE(RunUntil([&] { return guide.isVisible(); }));
  RunFor(100);
  EXPECT_FALSE(Global(guide).intersects(Global(*area->viewport())));
  EXPECT_TRUE(main.screen()->availableGeometry().contains(Global(guide)));
  auto* text = guide.findChild<QTextBrowser*>();
  ASSERT_NE(text, nullptr);
  EXPECT_GT(text->verticalScrollBar()->maximum(), 0);
}

}  // namespace
