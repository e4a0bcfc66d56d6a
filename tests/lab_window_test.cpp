// The window around the form, driven through its menus, status bar and
// panels on the offscreen platform.
#include "lab_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProcess>
#include <QProgressDialog>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <sstream>

#include "batch_run.h"
#include "cell_inspection.h"
#include "facsSteer.h"
#include "gui_wait.h"
#include "market_stats.h"
#include "picture_overlay.h"
#include "plots_panel.h"
#include "qt_form.h"
#include "rounding.h"
#include "run_csv.h"
#include "series_chart.h"
#include "share_chart.h"
#include "text.h"
#include "window_options.h"

namespace {

/// The program's window as main() builds it, with command-line options.
struct TShownLab {
  // The order of the members matters: the form refers to the plate and the window to both, so they
  // are built in this order and destroyed in reverse.
  TMovePlate Plate;
  platform::qt::TQtForm Form{Plate};
  std::unique_ptr<TLabWindow> Lab;
  explicit TShownLab(const std::vector<std::string>& args) {
    const TWindowArgs parsed = ParseWindowArgs(args);
    // Bad options stop the construction with the parser's message, so a test cannot go on with a
    // half-built window.
    if (!parsed.Value) throw std::runtime_error(parsed.Message);
    ApplyWindowOptions(Plate, *parsed.Value);
    Form.AddTimer(Plate.Timer1);
    Lab = std::make_unique<TLabWindow>(Plate, Form);
    // The plots and the replay are in place before Show, so the window first appears in the state
    // the options ask for.
    if (parsed.Value->Plots) Lab->ShowPlots();
    if (parsed.Value->Schedule)
      Lab->Replay(*parsed.Value->Schedule, parsed.Value->ScheduleName);
    Lab->Show();
  }
};

// Holds one window at a time for a test, with a dot as decimal separator unless the test sets
// another. Open replaces the window, so references to its widgets from before a second Open are no
// longer valid.
class LabTest : public testing::Test {
 protected:
  void SetUp() override {
    Saved = platform::DecimalSeparator();
    platform::SetDecimalSeparator('.');
  }
  void TearDown() override {
    // The window goes first, while the separator it was used with is still set.
    Shown.reset();
    platform::SetDecimalSeparator(Saved);
  }
  void Open(const std::vector<std::string>& args = {}) {
    // Destroys the old window before building the next; assigning alone would build the new one
    // while the old still existed.
    Shown.reset();
    Shown = std::make_unique<TShownLab>(args);
  }
  TMovePlate& Plate() { return Shown->Plate; }
  platform::qt::TQtForm& Form() { return Shown->Form; }
  TLabWindow& Lab() { return *Shown->Lab; }
  template <class T>
  T& Widget(const platform::TControl& control) {
    // T must be the class of the widget the form made for this control, as the result of the cast
    // is used without a test.
    return *dynamic_cast<T*>(Form().WidgetOf(control));
  }
  QRect Global(const QWidget& widget) {
    return QRect(widget.mapToGlobal(QPoint(0, 0)), widget.size());
  }
  bool TicksPast(std::uint32_t count) {
    // Strictly more than count: TicksPast(StepCount + 3) waits for at least four further ticks.
    return RunUntil([&] { return Plate().StepCount > count; });
  }
  QMessageBox* ShownBox() {
    QMessageBox* box = Form().MessageBox();
    // A hidden box counts as none. Tests hide a box once they have read it, so that the next one
    // found is a new one.
    return box && box->isVisible() ? box : nullptr;
  }
  /// The centre of a cell's visible square, in pixels of the picture.
  static QPoint PixelOf(const TMovePlate& plate, int row, int col) {
    const TCell& cell = plate.Cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
    return {cell.PositionX, cell.PositionY};
  }

  char Saved = '.';
  std::unique_ptr<TShownLab> Shown;
};

// --- Around the form --------------------------------------------------------------

TEST_F(LabTest, MenusBarAndHiddenPanelsSurroundTheFormWhichKeepsItsPlaces) {
  Open();
  QMainWindow& main = Lab().Main();
  QStringList titles;
  for (QAction* menu : main.menuBar()->actions()) titles << menu->text();
  EXPECT_EQ(titles, (QStringList{"&File", "&Run", "&View", "&Help"}));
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
    EXPECT_EQ(Form().WidgetOf(Plate().Panel1)->parentWidget(), main.centralWidget());
    EXPECT_EQ(Plate().ClientWidth, main.centralWidget()->width());
    EXPECT_EQ(panel.left(), platform::Round(Plate().Width() * 0.5 - 342));
    EXPECT_EQ(panel.top(), platform::Round(Plate().Height() * 0.5 - 210));
  };
  centred();
  const int wide = Plate().ClientWidth;
  Lab().InspectorDock()->show();
  // The layout gives the panel its room only as events are handled, so the width is waited for
  // before the places are measured again.
  ASSERT_TRUE(RunUntil([&] { return Plate().ClientWidth < wide; }));
  centred();
}

// The cases run one after another in the same window, and each starts from the panels the one
// before left. Choosing the inspector while it is behind the plots hides it, and choosing it once
// more brings it to the front.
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
    // A dock behind another tab may still count as visible, so the part of its content really on
    // view decides.
    return dock->isVisible() && !dock->widget()->visibleRegion().isEmpty();
  };
  for (const auto& c : cases) {
    c.Entry->toggleViewAction()->trigger();
    RunFor(20);
    EXPECT_TRUE(seen(c.Seen)) << &c - cases;
    EXPECT_FALSE(seen(c.Unseen)) << &c - cases;
    // Saving the plot is offered only while the plots can be seen, not merely open behind the
    // inspector.
    EXPECT_EQ(Lab().SavePlotAction()->isEnabled(), seen(plots));
  }
}

TEST_F(LabTest, StatusBarShowsTickRateMarketsWithCustomersAndSeed) {
  Open();
  ASSERT_TRUE(TicksPast(200));
  // Lets the window tick for a while, so that there is a rate to show when the status is
  // refreshed.
  RunFor(600);
  Lab().RefreshStatus();
  std::vector<TMarketRow> rows;
  MarketRowsOf(Plate(), rows);
  // StepCount is the number of ticks made. They are numbered from 0, so after 201 ticks the field
  // says tick 200.
  EXPECT_EQ(Lab().TickField()->text(), QStringLiteral("tick %1").arg(Plate().StepCount - 1));
  EXPECT_EQ(Lab().TickField()->text(), "tick " + Widget<QLabel>(Plate().lbl_Steps).text());
  EXPECT_TRUE(Lab().RateField()->text().endsWith(" ticks/s"));
  EXPECT_GT(Lab().RateField()->text().section(' ', 0, 0).toInt(), 0);
  EXPECT_EQ(Lab().MarketsField()->text(),
            QStringLiteral("%1 markets with customers").arg(Summarize(rows).ActiveMarkets));
  EXPECT_EQ(Lab().SeedField()->text(), "seed 0");
  Lab().StartStopAction()->trigger();
  // Read without another RefreshStatus: stopping must change the field by itself.
  EXPECT_EQ(Lab().RateField()->text(), "stopped");
}

TEST_F(LabTest, HelpShowsTheCommandLineWithEachLineWhole) {
  Open();
  for (QAction* entry : Lab().Main().menuBar()->actions().last()->menu()->actions())
    if (entry->shortcut() == QKeySequence(Qt::Key_F1)) entry->trigger();  // Help > Command line
  QMessageBox* box = nullptr;
  ASSERT_TRUE(RunUntil([&] {
    // Looks among the main window's children by title, since this box is not asked for through the
    // form as the setting messages are.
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
  // The label must be at least as wide as the longest usage line in the fixed font, or that line
  // would wrap and break the columns.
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

  // The count before the step is also the number of the tick the step makes, which is why the
  // caption is compared with it below.
  const std::uint32_t count = Plate().StepCount;
  QTest::keyClick(&Lab().Main(), Qt::Key_F6);
  EXPECT_EQ(Plate().StepCount, count + 1);
  EXPECT_EQ(Plate().lbl_Steps.Caption(), platform::IntToStr(count));
  // Time passes with the event loop running, so a timer left on by the step would show up as a
  // further tick.
  RunFor(50);
  EXPECT_EQ(Plate().StepCount, count + 1);

  // The button toggles: the run was stopped, so this click starts it again and the step entry must
  // be disabled.
  Plate().B_stop.Click();
  EXPECT_FALSE(Lab().StepAction()->isEnabled());
  Lab().Step();  // refused while running
  // Shows that the refused step did not stop the running timer.
  EXPECT_TRUE(TicksPast(count + 1));
}

TEST_F(LabTest, EachSpeedRunsTheTimerAtItsInterval) {
  Open();
  // The timer Qt really runs is checked beside the form's own Interval, because a speed that
  // reached only one of them would show in the menu but not in the run.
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
    // Only the fast speeds are waited for; several ticks at a slow one would hold up the test.
    if (kRunSpeeds[i].IntervalMs <= 10) {
      EXPECT_TRUE(TicksPast(Plate().StepCount + 3));
    }
  }
  // As fast as possible gives more ticks per event loop pass than the timer.
  const std::uint32_t before = Plate().StepCount;
  // The loop ended on the last speed, which is still set. More than 200 ticks in this time is more
  // than one for each millisecond.
  RunFor(200);
  EXPECT_GT(Plate().StepCount - before, 200u);
}

TEST_F(LabTest, AsFastAsPossibleStillAnswersInput) {
  Open();
  // The last entry of the table is the one with no pause between ticks.
  Lab().SetSpeed(kRunSpeeds.size() - 1);
  ASSERT_TRUE(TicksPast(50));
  QLineEdit& field = Widget<QLineEdit>(Plate().Edit_anzAg);
  // Posted rather than sent, so the key has to wait its turn in the event queue among the ticks. A
  // direct call would arrive even if the ticks starved the queue.
  QApplication::postEvent(&field, new QKeyEvent(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, "5"));
  bool answered = false;
  // A timer of zero length is a second witness: it fires only if the event loop still comes round
  // to other work.
  QTimer::singleShot(0, [&] { answered = true; });
  const std::uint32_t count = Plate().StepCount;
  ASSERT_TRUE(RunUntil([&] { return answered && field.text().endsWith('5'); }));
  EXPECT_EQ(Plate().Edit_anzAg.Text(), field.text().toStdString());
  // The ticks must not stall either once the input has been handled.
  EXPECT_TRUE(TicksPast(count + 10));
}

// --- Inspector --------------------------------------------------------------------

TEST_F(LabTest, InspectorShowsTheModelsOwnNumbersAndFollowsTheSelection) {
  Open({"--stopped", "--markets", "12", "--scale", "1.1", "--travel-rate", "0.08"});
  for (int t = 0; t < 5; ++t) Lab().Step();
  TPictureOverlay& overlay = *Lab().Inspector().Overlay();
  // The overlay lies on the picture pixel for pixel, so the same point serves as a place in the
  // picture and as the position of the mouse event.
  const QPoint pixel = PixelOf(Plate(), 20, 30);
  const auto send = [&](QEvent::Type type, Qt::MouseButton button) {
    QMouseEvent event(type, pixel, overlay.mapToGlobal(pixel), button, button, Qt::NoModifier);
    QApplication::sendEvent(&overlay, &event);
  };
  send(QEvent::MouseMove, Qt::NoButton);
  const TCell& cell = Plate().Cells[20][30];
  const TAgent& market = (*Plate().Markets)[cell.MarketIndex];
  const int distance = cell.DistanceTo(market.PositionX, market.PositionY);
  // The rate given on the command line, multiplied without rounding, so that the text can be
  // compared to the last digit.
  const double travel = distance * 0.08;
  const auto exact = [](double v) {
    return QString::fromStdString(platform::ShortestDotDecimal(v));
  };
  EXPECT_EQ(
      Lab().Inspector().HoverText(),
      QStringLiteral("row 20, column 30; market %1; price %2; travel cost %3 (%4 pixels); total %5")
          .arg(cell.MarketIndex)
          .arg(exact(market.Price), exact(travel))
          .arg(distance)
          .arg(exact(market.Price + travel)));
  // Hovering shows the same text in the status bar, without a click.
  EXPECT_EQ(Lab().Main().statusBar()->currentMessage(), Lab().Inspector().HoverText());

  send(QEvent::MouseButtonPress, Qt::LeftButton);
  // A click on a cell selects the market that cell buys from, and opens the inspector, which was
  // hidden until now.
  ASSERT_EQ(Lab().Inspector().Selected(), cell.MarketIndex);
  EXPECT_TRUE(Lab().InspectorDock()->isVisible());
  const auto* text = Lab().InspectorDock()->findChild<QLabel*>("market");
  const TMarketInfo info = InspectMarket(Plate(), cell.MarketIndex);
  EXPECT_EQ(text->text(), QStringLiteral("index %1\nposition %2, %3\ncolour %4, %5, %6\n"
                                         "customers %7 cells\nprice %8")
                              .arg(info.Index)
                              .arg(info.X)
                              .arg(info.Y)
                              .arg(platform::GetRValue(info.Color))
                              .arg(platform::GetGValue(info.Color))
                              .arg(platform::GetBValue(info.Color))
                              .arg(info.Cells)
                              .arg(exact(info.Price)));
  const auto* prices = Lab().InspectorDock()->findChild<TSeriesChart*>("priceChart");
  // The five steps were made before anything was selected, so the prices must have been recorded
  // for all markets from the start and not from the click.
  ASSERT_EQ(prices->Points().size(), 5u);  // one point per tick so far
  EXPECT_EQ(prices->Points().back().Max, info.Price);
  // The outline is compared after a repaint, so that the overlay has drawn with the current
  // selection.
  overlay.repaint();
  EXPECT_EQ(overlay.Outline().size(), MarketOutline(Plate(), cell.MarketIndex).size());
  EXPECT_FALSE(overlay.Outline().empty());

  // The selection survives ticks; a new setup clears it.
  Lab().Step();
  EXPECT_EQ(Lab().Inspector().Selected(), cell.MarketIndex);
  EXPECT_EQ(prices->Points().size(), 6u);
  // Enter in the field starts a new setup, after which the old index could mean a different
  // market.
  QTest::keyClick(&Widget<QLineEdit>(Plate().Edit_anzAg), Qt::Key_Return);
  EXPECT_FALSE(Lab().Inspector().Selected());
  overlay.repaint();
  EXPECT_TRUE(overlay.Outline().empty());
}

TEST_F(LabTest, ClickingADiscSelectsItsMarket) {
  Open({"--stopped"});
  Lab().Step();
  for (int k = 0; k < Plate().Markets->Count(); ++k) {
    const TAgent& market = (*Plate().Markets)[k];
    // Skips markets without cells, which have no disc, and those whose centre lies under another
    // market's disc, where the click would select that one.
    if (market.Customers <= 1 || MarketDiscAt(Plate(), market.PositionX, market.PositionY) != k)
      continue;
    Lab().Inspector().ClickAt(QPoint(market.PositionX, market.PositionY));
    EXPECT_EQ(Lab().Inspector().Selected(), k);
  }
  // A click outside the picture clears the selection instead of keeping the last market.
  Lab().Inspector().ClickAt(QPoint(-20, -20));
  EXPECT_FALSE(Lab().Inspector().Selected());
}

TEST_F(LabTest, TheInspectorCountsOneCellAndOnePixelAsOne) {
  // So many markets on small cells that some end up with no cell, some with one and some with two,
  // the counts on either side of the singular.
  Open({"--stopped", "--markets", "65535", "--cell-size", "2"});
  Lab().Step();
  TInspector& inspector = Lab().Inspector();
  const auto* text = Lab().InspectorDock()->findChild<QLabel*>("market");
  const struct {
    int Cells;
    const char* Says;
  } markets[] = {{0, "customers 0 cells\n"}, {1, "customers 1 cell\n"}, {2, "customers 2 cells\n"}};
  for (const auto& c : markets) {
    int k = 0;
    while (k < Plate().Markets->Count() && InspectMarket(Plate(), k).Cells != c.Cells) ++k;
    ASSERT_LT(k, Plate().Markets->Count()) << c.Says;
    inspector.Select(k);
    EXPECT_TRUE(text->text().contains(c.Says)) << text->text().toStdString();
  }
  const struct {
    int Distance;
    const char* Says;
  } cells[] = {{0, "(0 pixels)"}, {1, "(1 pixel)"}, {2, "(2 pixels)"}};
  for (const auto& c : cells) {
    std::optional<QPoint> pixel;
    // Scans the picture until a pixel's cell lies at the wanted distance from its market. Both
    // loops also end once a pixel is found, so the first match is used.
    for (int y = 0; y < 404 && !pixel; ++y) {
      for (int x = 0; x < 404 && !pixel; ++x) {
        const auto place = CellAt(Plate(), x, y);
        if (place && InspectCell(Plate(), *place).Distance == c.Distance) pixel = QPoint(x, y);
      }
    }
    ASSERT_TRUE(pixel) << c.Says;
    inspector.HoverAt(*pixel);
    EXPECT_TRUE(inspector.HoverText().contains(c.Says)) << inspector.HoverText().toStdString();
  }
}

// --- Seed and export --------------------------------------------------------------

TEST_F(LabTest, TheSeedForTheNextSetupIsCheckedThenUsedAndShown) {
  Open();
  // One more than the largest 32-bit value, 4294967295, so it must be refused and not wrap round
  // to 0.
  EXPECT_FALSE(Lab().SetNextSeed("4294967296"));
  ASSERT_NE(ShownBox(), nullptr);
  EXPECT_TRUE(ShownBox()->text().startsWith("seed for next setup: 4294967296 is outside 0 to "));
  ShownBox()->hide();
  // Blanks around the number are accepted. The seed is only kept for now; the click on the setup
  // button uses it.
  EXPECT_TRUE(Lab().SetNextSeed(" 42 "));
  Plate().B_setup.Click();
  EXPECT_EQ(Plate().SetupSeed, 42u);
  Lab().RefreshStatus();
  EXPECT_EQ(Lab().SeedField()->text(), "seed 42");
  Plate().B_setup.Click();  // the state carries over from the setup before
  Lab().RefreshStatus();
  // The chosen seed serves one setup. The next starts from the random state the last one left, and
  // the status bar shows that state as its seed.
  EXPECT_NE(Plate().SetupSeed, 42u);
  EXPECT_EQ(Lab().SeedField()->text(), QStringLiteral("seed %1").arg(Plate().SetupSeed));
}

TEST_F(LabTest, SavedPictureAndCellsAreTheBatchRunnersFilesForTheSameRun) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  Open({"--stopped", "--markets", "12", "--cell-size", "5", "--seed", "77", "--scale", "1.1",
        "--travel-rate", "0.1", "--prod-cost", "50"});
  // Seven single steps, to match the 7 passed as --ticks below.
  for (int t = 0; t < 7; ++t) Lab().Step();
  ASSERT_TRUE(Lab().SavePictureAs(dir.filePath("window.png")));
  ASSERT_TRUE(Lab().SaveCellsAs(dir.filePath("window.csv")));

  QProcess batch;
  batch.start(QStringLiteral(TOMVELAR_BATCH_EXE), {"--markets",     "12",
                                                   "--cell-size",   "5",
                                                   "--seed",        "77",
                                                   "--scale",       "1.1",
                                                   "--travel-rate", "0.1",
                                                   "--prod-cost",   "50",
                                                   "--ticks",       "7",
                                                   "--out",         "/dev/null",
                                                   "--frame",       dir.filePath("batch.png"),
                                                   "--cells",       dir.filePath("batch.csv")});
  ASSERT_TRUE(batch.waitForFinished(60000));
  // Puts the runner's own error output into the failure, since the files alone would not say why
  // it stopped.
  ASSERT_EQ(batch.exitCode(), 0) << batch.readAllStandardError().toStdString();
  for (const char* kind : {"png", "csv"}) {
    QFile window(dir.filePath(QStringLiteral("window.") + kind));
    QFile runner(dir.filePath(QStringLiteral("batch.") + kind));
    ASSERT_TRUE(window.open(QIODevice::ReadOnly) && runner.open(QIODevice::ReadOnly));
    const QByteArray bytes = window.readAll();
    // Two empty files would compare equal, so the window's file must also have a plausible size.
    EXPECT_GT(bytes.size(), 100) << kind;
    EXPECT_EQ(bytes, runner.readAll()) << kind;
  }
  // A picture and a cell table from each side make four.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 4);  // no temporary left

  const QString nowhere = dir.filePath("no/such/dir/x.png");
  // The directory does not exist; the save must report failure and show a message with the path
  // and a reason after a colon.
  EXPECT_FALSE(Lab().SavePictureAs(nowhere));
  ASSERT_NE(ShownBox(), nullptr);
  EXPECT_TRUE(ShownBox()->text().contains(nowhere));
  EXPECT_TRUE(ShownBox()->text().contains(": ")) << ShownBox()->text().toStdString();
}

TEST_F(LabTest, ASaveThatCannotBeMadeSaysWhyAndTheRunGoesOn) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  Open({"--stopped", "--plots"});
  Lab().Step();
  using TSave = bool (TLabWindow::*)(const QString&);
  // Pointers to members, so that the six ways to save run through the same checks. A new Save
  // function with this signature can be added here.
  const TSave saves[] = {&TLabWindow::SavePictureAs, &TLabWindow::SaveCellsAs,
                         &TLabWindow::SavePlotAs,    &TLabWindow::SaveRunAs,
                         &TLabWindow::SaveDataAs,    &TLabWindow::SaveSummaryAs};
  // Three paths that cannot be written: an empty name, a directory, and a file in a directory that
  // does not exist.
  for (const QString& path : {QString(), dir.path(), dir.filePath("no such dir/x.csv")}) {
    for (const TSave save : saves) {
      (Lab().*save)(path);  // the tables fail in the background
      // A table save can fail after its call has returned, so the results are not compared; the
      // test waits for the work to end and then looks for the message.
      ASSERT_TRUE(RunUntil([&] { return !Lab().SavingData(); }));
      ASSERT_NE(ShownBox(), nullptr) << path.toStdString();
      EXPECT_TRUE(ShownBox()->text().startsWith("Could not save")) << path.toStdString();
      // Hidden, so that the next round cannot mistake this message for its own.
      ShownBox()->hide();
    }
  }
  // Hidden files are listed too, because a temporary file left behind could be one.
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
  Lab().Step();
  EXPECT_EQ(Plate().StepCount, 2u);
}

TEST_F(LabTest, ClosingTheProgressOfASaveCancelsIt) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  Open({"--stopped", "--markets", "100", "--cell-size", "2"});
  // 300 ticks of 100 markets give the save enough to write that it is still under way when its
  // progress is closed.
  for (int t = 0; t < 300; ++t) Lab().Step();
  ASSERT_TRUE(Lab().SaveDataAs(dir.filePath("data.csv")));
  const auto progress = Lab().Main().findChildren<QProgressDialog*>();
  ASSERT_EQ(progress.size(), 1);
  EXPECT_EQ(progress.front()->windowTitle(), "Save data");
  // Shown by hand, because closing a dialog that is not visible would not be what a user does.
  progress.front()->show();   // as it shows once the save takes a while
  progress.front()->close();  // as its title bar's close button does
  // Cancelling is a request to the background work, so the end of the save is waited for before
  // its message and files are checked.
  ASSERT_TRUE(RunUntil([&] { return !Lab().SavingData(); }));
  EXPECT_TRUE(Lab().Main().statusBar()->currentMessage().endsWith("was cancelled."));
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
  Lab().Step();  // the window goes on
  EXPECT_EQ(Plate().StepCount, 301u);
}

// --- Run files --------------------------------------------------------------------

/// Writes `text` to `name` in `dir`; returns the path.
QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& text) {
  QFile file(dir.filePath(name));
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(text);
  // The file is closed as it goes out of scope here, so the text is on disk before another program
  // or the window opens it.
  return file.fileName();
}

/// Runs tomvelar-batch; false, with its message as a test failure, when it fails.
bool RunBatchProgram(const QStringList& args) {
  QProcess batch;
  batch.start(QStringLiteral(TOMVELAR_BATCH_EXE), args);
  // A program that cannot start or takes longer than a minute counts as failed, and its exit code
  // is not looked at.
  if (!batch.waitForFinished(60000)) return false;
  EXPECT_EQ(batch.exitCode(), 0) << batch.readAllStandardError().toStdString();
  return batch.exitCode() == 0;
}

QByteArray Contents(const QString& path) {
  QFile file(path);
  // A file that cannot be opened gives empty bytes, which differ from the content of a written
  // one.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Six setup lines for tick 0 and four later changes: the scale at 3, travel rate and product cost
// together at 6, and the scale again at 9. The tests count on these ticks.
const QByteArray kReplayedRun =
    "tick,parameter,value\n0,markets,12\n0,cell_size,5\n0,seed,77\n0,scale,1.1\n"
    "0,travel_rate,0.1\n0,prod_cost,50\n3,scale,1.2\n6,travel_rate,0.04\n6,prod_cost,80\n"
    "9,scale,0.99\n";

TEST_F(LabTest, ARunFileReplayedInTheWindowReachesTheBatchRunnersFrame) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString run = WriteFile(dir, "run.csv", kReplayedRun);
  ASSERT_TRUE(RunBatchProgram({"--schedule", run, "--ticks", "12", "--out", "/dev/null", "--frame",
                               dir.filePath("batch.png"), "--cells", dir.filePath("batch.csv")}));

  // From the command line, and from File > Open run in a window with another run.
  for (const bool fromMenu : {false, true}) {
    // The menu case first has a different run with a tick behind it, so opening the file must
    // replace its markets, its seed and its tick count.
    if (fromMenu) {
      Open({"--stopped", "--markets", "30"});
      Lab().Step();
      ASSERT_TRUE(Lab().OpenRun(run));
    } else {
      Open({"--stopped", "--schedule", run.toStdString()});
    }
    EXPECT_EQ(Plate().MarketCount, 12);
    EXPECT_EQ(Plate().SetupSeed, 77u);
    EXPECT_EQ(Plate().StepCount, 0u);
    // The replay is set up but has made none of the later changes yet; the status text below
    // counts those, and leaves out the six setup values.
    ASSERT_TRUE(Lab().Replayer().Active());
    Lab().RefreshStatus();
    EXPECT_EQ(Lab().ReplayField()->text(), "replaying \"" + run + "\": 4 changes to come");
    for (int t = 0; t < 12; ++t) {
      Lab().Step();
      // The scroll bars show what the next tick uses.
      if (t == 2) {
        // Three ticks, 0 to 2, are done, so the bar already stands at the scale the file gives for
        // tick 3.
        EXPECT_EQ(Plate().Lbl_Skalen.Caption(), "1.2");
      }
      if (t == 5) {
        // The travel rate moves by 0.002 for each position, so 0.04 for tick 6 is position 20.
        EXPECT_EQ(Plate().SB_FahrtKost.Position(), 20);
      }
    }
    EXPECT_FALSE(Lab().Replayer().Active());  // every change is made
    // A position is the scale less 0.9, times 1000: 0.99 gives 90.
    EXPECT_EQ(Plate().SB_Skalen.Position(), 90);
    ASSERT_TRUE(Lab().SavePictureAs(dir.filePath("window.png")));
    ASSERT_TRUE(Lab().SaveCellsAs(dir.filePath("window.csv")));
    EXPECT_EQ(Contents(dir.filePath("window.png")), Contents(dir.filePath("batch.png")))
        << "from the menu: " << fromMenu;
    EXPECT_EQ(Contents(dir.filePath("window.csv")), Contents(dir.filePath("batch.csv")))
        << "from the menu: " << fromMenu;
  }
}

/// Every tick's markets as the tables show them, since the last setup.
class TTicksSeen {
 public:
  // Listens to the plate for as long as the object lives. Its handlers hold this and the plate by
  // reference, so it must stay where it was made and go before the window does.
  explicit TTicksSeen(TMovePlate& plate) {
    Ticks = plate.Ticked.Join([&plate, this] {
      MarketRowsOf(plate, Markets);
      AppendMarketRows(Rows, "", plate.StepCount - 1, Markets);
      AppendSummaryRow(Summary, "", plate.StepCount - 1, Summarize(Markets));
    });
    // A new setup starts the tick numbers again, so the rows of the run before are dropped and the
    // text matches a single run.
    SetUps = plate.SetUpDone.Join([this] {
      Rows.clear();
      Summary.clear();
    });
  }
  std::string Rows;
  std::string Summary;

 private:
  std::vector<TMarketRow> Markets;
  // Declared after the buffers, so the subscriptions are destroyed before the text their handlers
  // write to.
  platform::TEvent<>::TSubscription Ticks;
  platform::TEvent<>::TSubscription SetUps;
};

/// Moves a scroll bar as the user does, with a key.
void Press(TShownLab& lab, const platform::TScrollBar& bar, Qt::Key key, int times = 1) {
  // Sends separate key presses, so several moves can fall between two ticks, as when a user holds
  // a key down.
  for (int i = 0; i < times; ++i) QTest::keyClick(lab.Form.WidgetOf(bar), key);
}

// Plays a session with changes at awkward moments, saves it as a run file, and has the batch code
// run that file. The two must agree in each tick's rows, the cells and the picture. The copied
// command and the tables saved in the background are held against the same rows.
TEST_F(LabTest, ASessionSavedAsARunIsTheBatchRunnersRunToTheBit) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  Open({"--markets", "15", "--seed", "5", "--scale", "1.05"});
  TTicksSeen seen(Plate());
  TShownLab& lab = *Shown;
  // A first run that ticks on its own; then a new setup, from the state the
  // first one left, with moves before its first tick.
  ASSERT_TRUE(TicksPast(10));
  Press(lab, Plate().SB_Skalen, Qt::Key_PageDown);
  Lab().StartStopAction()->trigger();
  // Ctrl+N makes the new setup. The rows seen so far are cleared with it, and the saved run must
  // start here, with the seed taken from the state the first run left.
  QTest::keyClick(&Lab().Main(), Qt::Key_N, Qt::ControlModifier);
  ASSERT_EQ(Plate().StepCount, 0u);
  // Moved before tick 0, so these values belong to the first tick of the saved run.
  Press(lab, Plate().SB_Skalen, Qt::Key_End);
  Press(lab, Plate().SB_ProdKost, Qt::Key_Home);
  // Moves while it ticks on its own.
  Lab().StartStopAction()->trigger();
  ASSERT_TRUE(TicksPast(15));
  Press(lab, Plate().SB_Skalen, Qt::Key_Home);
  Press(lab, Plate().SB_FahrtKost, Qt::Key_End);
  ASSERT_TRUE(TicksPast(Plate().StepCount + 15));
  // Stopped: single steps with moves between them, several before one tick,
  // the reset button, and at the end a move that no tick has used yet.
  Lab().StartStopAction()->trigger();
  // Three moves before one tick: the tick uses only the last position, and so must the run file.
  Press(lab, Plate().SB_FahrtKost, Qt::Key_Left, 3);
  Lab().Step();
  Press(lab, Plate().SB_ProdKost, Qt::Key_PageDown);
  Press(lab, Plate().SB_ProdKost, Qt::Key_Right, 4);
  Press(lab, Plate().SB_Skalen, Qt::Key_PageDown, 2);
  Lab().Step();
  Lab().Step();
  // The reset button moves several bars at once, and the journal has to record this as it records
  // moves by hand.
  Plate().B_reset.Click();
  Lab().Step();
  Lab().Step();
  // No tick uses this move, so it must not alter any of the rows compared below.
  Press(lab, Plate().SB_FahrtKost, Qt::Key_PageUp);
  const std::uint32_t ticks = Plate().StepCount;
  // Makes sure that the session really holds a good number of changes; with few, the comparison
  // would prove little.
  ASSERT_GE(Lab().Journal().Changes().size(), 8u);

  const QString run = dir.filePath("session.csv");
  ASSERT_TRUE(Lab().SaveRunAs(run));
  const QString command = Lab().CopyCommand();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), command);
  ASSERT_TRUE(Lab().SavePictureAs(dir.filePath("window.png")));
  ASSERT_TRUE(Lab().SaveCellsAs(dir.filePath("window-cells.csv")));

  // The batch runner's own code, from the saved file.
  const TBatchArgs args =
      ParseBatchArgs({"--schedule", run.toStdString(), "--ticks", std::to_string(ticks), "--frame",
                      dir.filePath("batch.png").toStdString(), "--cells", "unused.csv"});
  // The --cells option only asks for the cell table. RunBatch is given a stream for it, and the
  // test reads the table from there.
  ASSERT_TRUE(args.Value) << args.Message;
  std::ostringstream rows;
  std::ostringstream cells;
  ASSERT_EQ(RunBatch(*args.Value, {rows, &cells, {}}).End, TBatchEnd::Done);
  // Compared inside EXPECT_TRUE so that a mismatch does not print both long tables in full.
  EXPECT_TRUE(rows.str() == TicksHeader("", false) + seen.Rows) << "every tick's markets";
  // The command, pasted into a shell, gives the same rows.
  QProcess shell;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // The command names the program without a directory, so the directory of the built runner is put
  // first in the search path.
  environment.insert("PATH",
                     QFileInfo(TOMVELAR_BATCH_EXE).path() + ":" + environment.value("PATH"));
  shell.setProcessEnvironment(environment);
  shell.start("sh", {"-c", command});
  ASSERT_TRUE(shell.waitForFinished(60000));
  // The shell must take the quoted file name apart correctly for the command to reach the same run
  // at all.
  EXPECT_TRUE(shell.readAllStandardOutput().toStdString() == rows.str()) << command.toStdString();
  EXPECT_TRUE(cells.str() == Contents(dir.filePath("window-cells.csv")).toStdString());
  EXPECT_TRUE(Contents(dir.filePath("batch.png")) == Contents(dir.filePath("window.png")));

  // Save data and Save plot data replay the journal in the background while
  // the run goes on; they give the tables up to the tick it was asked at.
  Lab().StartStopAction()->trigger();
  // No event is handled between the start and this call, so no tick comes between them and the
  // table must end at the tick count noted above.
  ASSERT_TRUE(Lab().SaveDataAs(dir.filePath("data.csv")));
  // The first save is still running; the second is refused with a message and does not disturb it.
  EXPECT_FALSE(Lab().SaveSummaryAs(dir.filePath("summary.csv")));  // one at a time
  ASSERT_NE(ShownBox(), nullptr);
  ShownBox()->hide();
  ASSERT_TRUE(RunUntil([&] { return !Lab().SavingData(); }));
  // Read just before the second save is asked for; the window goes on ticking while that save
  // works, so the rows seen will soon be more than it should contain.
  const std::uint32_t later = Plate().StepCount;
  ASSERT_TRUE(Lab().SaveSummaryAs(dir.filePath("summary.csv")));
  ASSERT_TRUE(RunUntil([&] { return !Lab().SavingData(); }));
  EXPECT_GT(later, ticks);  // the window went on ticking
  EXPECT_TRUE(Contents(dir.filePath("data.csv")).toStdString() == rows.str());
  std::size_t end = 0;
  // Each tick has one summary row. Stepping past one line end for each tick finds where the rows
  // that belong in the file stop.
  for (std::uint32_t t = 0; t < later; ++t) end = seen.Summary.find('\n', end) + 1;
  EXPECT_TRUE(Contents(dir.filePath("summary.csv")).toStdString() ==
              TicksHeader("", true) + seen.Summary.substr(0, end));
  // The run file, two pictures, the window's cells and the two tables make six.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 6);  // no temporary left
}

// Three ways to interfere with a replay, each in a fresh window. Each must end the replay with a
// message that names the file, and the changes still to come must not be made.
TEST_F(LabTest, AChangeByHandEndsTheReplayAndTheRunGoesOnFromThere) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString run = WriteFile(dir, "run.csv", kReplayedRun);
  const struct {
    const char* How;
    std::function<void(TShownLab&)> Change;
  } changes[] = {
      {"scroll bar key",
       [](TShownLab& lab) {
         QTest::keyClick(lab.Form.WidgetOf(lab.Plate.SB_ProdKost), Qt::Key_Right);
       }},
      {"reset button", [](TShownLab& lab) { lab.Plate.B_reset.Click(); }},
      {"new setup", [](TShownLab& lab) { lab.Plate.B_setup.Click(); }},
  };
  for (const auto& c : changes) {
    Open({"--stopped", "--schedule", run.toStdString()});
    // Ticks 0 to 3 are done, so the change at tick 3 has been made and those for ticks 6 and 9 are
    // still waiting.
    for (int t = 0; t < 4; ++t) Lab().Step();
    ASSERT_TRUE(Lab().Replayer().Active()) << c.How;
    c.Change(*Shown);
    EXPECT_FALSE(Lab().Replayer().Active()) << c.How;
    EXPECT_TRUE(
        Lab().Main().statusBar()->currentMessage().startsWith("Replay of \"" + run + "\" ended: "))
        << c.How;
    // Noted after the change, since reset moves the bar itself. After the scroll bar key, the next
    // four steps are ticks 4 to 7 and pass the file's change of the travel rate at tick 6.
    const int travel = Plate().SB_FahrtKost.Position();
    for (int t = 0; t < 4; ++t) Lab().Step();
    EXPECT_EQ(Plate().SB_FahrtKost.Position(), travel) << c.How;  // tick 6's change is not made
  }
}

TEST_F(LabTest, ARunFileTheWindowCannotShowIsRefusedNamingTheLine) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const struct {
    QByteArray Text;
    const char* Says;
  } cases[] = {
      {"tick,parameter,value\n0,markets,5\n0,width,300\n", ", line 3: width 300: the window"},
      {"tick,parameter,value\n4,scale,1.0005\n",
       ", line 2: scale 1.0005 is not a value its scroll bar can show: 0.98 to 1.3"},
      {"tick,parameter,value\n4,prod_cost,0\n", ", line 2: prod_cost 0 is not a value"},
      {"tick,parameter,value\n4,markets,5\n", ", line 2: markets is a setup value"},
  };
  Open({"--stopped"});
  // One tick is made first, so that a refused file which had reset the run after all would show as
  // a step count of 0.
  Lab().Step();
  for (const auto& c : cases) {
    const QString run = WriteFile(dir, "run.csv", c.Text);
    EXPECT_FALSE(Lab().OpenRun(run)) << c.Says;
    ASSERT_NE(ShownBox(), nullptr);
    EXPECT_TRUE(ShownBox()->text().startsWith("Could not open the run: \"" + run + "\"" + c.Says))
        << ShownBox()->text().toStdString();
    ShownBox()->hide();
    // The run goes on as it was.
    EXPECT_EQ(Plate().StepCount, 1u);
    // The window was opened with its default of 10 markets; the first file asks for 5 before the
    // line that is refused, and even that part must not be applied.
    EXPECT_EQ(Plate().MarketCount, 10);
    EXPECT_FALSE(Lab().Replayer().Active());
  }
}

// --- Plots ------------------------------------------------------------------------

TEST_F(LabTest, PlotsDrawOnlyWhileSeenAndAtMost30TimesASecond) {
  Open({"--plots"});
  TPlotsPanel& plots = Lab().Plots();
  ASSERT_TRUE(Lab().PlotsDock()->isVisible());
  EXPECT_TRUE(Lab().SavePlotAction()->isEnabled());
  // Waits until the run is well under way, so the starting of the window does not count towards
  // the rate.
  ASSERT_TRUE(TicksPast(20));
  QElapsedTimer clock;
  clock.start();
  const std::uint64_t frames = plots.Redraws();
  const std::uint32_t ticks = Plate().StepCount;
  RunFor(1000);
  const std::uint64_t drawn = plots.Redraws() - frames;
  EXPECT_GT(drawn, 0u);
  // The time really elapsed sets the limit, as the wait may take longer than asked. At 30 frames a
  // second, 1000 ms allow 30, and two more cover a frame at either end.
  EXPECT_LE(drawn,
            static_cast<std::uint64_t>(clock.elapsed() * TPlotsPanel::kFramesPerSecond / 1000 + 2));
  EXPECT_GT(Plate().StepCount - ticks, 10 * drawn);  // frames, not ticks, set the pace

  // Hidden, the plots keep recording but draw nothing.
  QTest::keyClick(&Lab().Main(), Qt::Key_P, Qt::ControlModifier);  // View > Plots
  ASSERT_FALSE(Lab().PlotsDock()->isVisible());
  EXPECT_FALSE(Lab().SavePlotAction()->isEnabled());
  const std::uint64_t hidden = plots.Redraws();
  // Gives the hidden panel new data, so that an unchanged redraw count means it chose not to draw.
  ASSERT_TRUE(TicksPast(Plate().StepCount + 50));
  RunFor(100);
  EXPECT_EQ(plots.Redraws(), hidden);
  // The newest point ends at the latest tick, so no tick was lost to the history while nothing was
  // drawn.
  EXPECT_EQ(plots.History().Series().At(plots.History().Series().Size() - 1).Last,
            Plate().StepCount - 1);
}

TEST_F(LabTest, PlotsHoldTheBatchRunnersSummaryRowsAndANewSetupClearsThem) {
  Open({"--stopped", "--plots", "--markets", "12", "--cell-size", "5", "--seed", "77", "--scale",
        "1.1", "--travel-rate", "0.1", "--prod-cost", "50"});
  constexpr int kTicks = 30;
  for (int t = 0; t < kTicks; ++t) Lab().Step();
  TPlotsPanel& plots = Lab().Plots();
  // Brings the charts up to date now, so the test need not wait for the panel's own next frame.
  plots.Refresh();

  // Each point is one tick: its values are the summary row of that tick.
  const TBoundedSeries& series = plots.History().Series();
  ASSERT_EQ(series.Size(), static_cast<std::size_t>(kTicks));
  std::string held = TicksHeader("", true);
  for (std::size_t i = 0; i < series.Size(); ++i) {
    TTickSummary summary;
    summary.ActiveMarkets = static_cast<int>(series.At(i, 0).Max);
    summary.LargestShare = series.At(i, 1).Max;
    summary.Hhi = series.At(i, 2).Max;
    summary.MeanPrice = series.At(i, 3).Max;
    // The history keeps no cell count. The row needs one above zero here, as this world has cells
    // in each tick.
    summary.TotalCells = 1;
    AppendSummaryRow(held, "", series.At(i).First, summary);
  }
  QProcess batch;
  batch.start(
      QStringLiteral(TOMVELAR_BATCH_EXE),
      {"--markets", "12", "--cell-size", "5", "--seed", "77", "--scale", "1.1", "--travel-rate",
       "0.1", "--prod-cost", "50", "--ticks", QString::number(kTicks), "--summary"});
  ASSERT_TRUE(batch.waitForFinished(60000));
  ASSERT_EQ(batch.exitCode(), 0) << batch.readAllStandardError().toStdString();
  // Equal as text, so each value must survive the history to the last bit the table shows.
  EXPECT_EQ(held, batch.readAllStandardOutput().toStdString());

  // The charts show what the history holds; the bars are the shares now.
  for (const TStructureStat stat : kStructureStats) {
    const std::vector<TSeriesPoint> shown = plots.Chart(stat)->Points();
    ASSERT_EQ(shown.size(), series.Size());
    // The statistic's value doubles as its column in the series, so the two orders have to stay
    // the same.
    EXPECT_EQ(shown.back().Max, series.At(series.Size() - 1, static_cast<std::size_t>(stat)).Max);
  }
  std::vector<TMarketRow> rows;
  MarketRowsOf(Plate(), rows);
  const TTickSummary now = Summarize(rows);
  const std::vector<TShareBar>& bars = plots.Shares()->Bars();
  ASSERT_EQ(bars.size(), static_cast<std::size_t>(now.ActiveMarkets));
  // The bars run from the largest share to the smallest, so the first must be the summary's
  // largest share.
  EXPECT_EQ(bars.front().Share, now.LargestShare);
  double total = 0;
  for (std::size_t i = 0; i < bars.size(); ++i) {
    // With no more active markets than bars, each label is a market's index; this conversion would
    // not work for the bar that gathers the others.
    const int k = bars[i].Label.toInt();
    const platform::TColor colour = (*Plate().Markets)[k].FillColor;
    EXPECT_EQ(bars[i].Color, QColor(platform::GetRValue(colour), platform::GetGValue(colour),
                                    platform::GetBValue(colour)));
    // The same division as for the bar, so the two are compared for equality. Only the sum over
    // all bars gets a tolerance, as adding can round.
    EXPECT_EQ(bars[i].Share, rows[static_cast<std::size_t>(k)].Cells / double(now.TotalCells));
    if (i > 0) {
      EXPECT_LE(bars[i].Share, bars[i - 1].Share);
    }
    total += bars[i].Share;
  }
  EXPECT_NEAR(total, 1.0, 1e-12);

  QTest::keyClick(&Widget<QLineEdit>(Plate().Edit_anzAg), Qt::Key_Return);  // new Setup
  plots.Refresh();
  EXPECT_TRUE(plots.History().Series().Empty());
  for (const TStructureStat stat : kStructureStats)
    EXPECT_TRUE(plots.Chart(stat)->Points().empty());
  EXPECT_TRUE(plots.Shares()->Bars().empty());
  // Nothing of the last run's bars is left: the chart looks as a new one.
  TShareChart fresh(plots.Shares()->parentWidget());
  fresh.resize(plots.Shares()->size());
  EXPECT_TRUE(plots.Shares()->grab().toImage() == fresh.grab().toImage());
}

TEST_F(LabTest, ManyMarketsShareTheLastBarAsOthers) {
  Open({"--stopped", "--plots", "--markets", "60", "--scale", "0.98"});
  Lab().Step();
  Lab().Plots().Refresh();
  const std::vector<TShareBar>& bars = Lab().Plots().Shares()->Bars();
  // More markets have customers than there are bars, so the number of bars stays at its limit and
  // the last one takes the rest.
  ASSERT_EQ(bars.size(), static_cast<std::size_t>(TShareChart::kBars));
  EXPECT_EQ(bars.back().Label, "others");
  double total = 0;
  for (const TShareBar& bar : bars) total += bar.Share;
  // The shares still add up to one, so no market is left out of the last bar and none is counted
  // twice.
  EXPECT_NEAR(total, 1.0, 1e-12);
}

TEST_F(LabTest, ParameterChangesAreMarkedOnEveryPlotAtTheTickThatUsesThem) {
  // Set before the window is opened, so it is built with the comma; TearDown puts the old
  // separator back.
  platform::SetDecimalSeparator(',');  // as under de_DE
  Open({"--stopped", "--plots"});
  for (int t = 0; t < 3; ++t) Lab().Step();
  // Ticks 0 to 2 are done. Both moves come before tick 3, so they make one change there, to
  // position 150, which is 0.9 + 0.150 = 1.05.
  Widget<QScrollBar>(Plate().SB_Skalen).setValue(200);
  Widget<QScrollBar>(Plate().SB_Skalen).setValue(150);  // the tick uses the last
  Lab().Step();
  QTest::keyClick(&Widget<QScrollBar>(Plate().SB_FahrtKost), Qt::Key_Right);
  Lab().Step();
  // Back where it was before the next tick, so no tick sees a different cost and no marker may
  // appear.
  Widget<QScrollBar>(Plate().SB_ProdKost).setValue(120);
  Widget<QScrollBar>(Plate().SB_ProdKost).setValue(100);  // back: no change
  for (int t = 0; t < 5; ++t) Lab().Step();
  Lab().Plots().Refresh();

  const std::vector<TChartMarker> expected = {{3, "scale 1,05"}, {4, "travel rate 0,052"}};
  for (const TStructureStat stat : kStructureStats) {
    const TSeriesChart& chart = *Lab().Plots().Chart(stat);
    EXPECT_EQ(chart.Markers(), expected);
    EXPECT_EQ(chart.VisibleMarkers(), 2);
    // The axis numbers must use the comma as well, or they would not match the markers.
    EXPECT_EQ(chart.Plot()->locale().decimalPoint(), ",");
  }
  ASSERT_EQ(Lab().Journal().Changes().size(), 2u);
  // The journal keeps the dot whatever the window shows, as its text goes into run files, where
  // the comma separates columns.
  EXPECT_EQ(Lab().Journal().Changes()[1].Value.Text, "0.052");

  Plate().B_setup.Click();  // a new run has no changes yet
  Lab().Plots().Refresh();
  EXPECT_TRUE(Lab().Plots().Chart(TStructureStat::Hhi)->Markers().empty());
}

TEST_F(LabTest, SavedPlotIsThePanelAsShown) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  Open({"--stopped", "--plots"});
  for (int t = 0; t < 5; ++t) Lab().Step();
  ASSERT_TRUE(Lab().SavePlotAs(dir.filePath("plots.png")));
  const QImage saved(dir.filePath("plots.png"));
  ASSERT_FALSE(saved.isNull());
  // A widget's size is in logical pixels, the file's in real ones; on a screen with ratio 2 the
  // picture is twice as wide and high.
  EXPECT_EQ(saved.size(), Lab().PlotsDock()->widget()->size() * saved.devicePixelRatio());
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);

  const QString nowhere = dir.filePath("no/such/dir/plots.png");
  EXPECT_FALSE(Lab().SavePlotAs(nowhere));
  ASSERT_NE(ShownBox(), nullptr);
  EXPECT_TRUE(ShownBox()->text().contains(nowhere));
}

// --- What was found when it was tried ---------------------------------------------

TEST_F(LabTest, LeavingMaximizedGivesTheDesignSizeCentredWithTheCaptionInView) {
  Open();
  QMainWindow& main = Lab().Main();
  ASSERT_TRUE(main.isMaximized());
  // Leaving the maximized state takes a while on a window system, so the state is waited for and
  // then given time to settle before anything is measured.
  main.showNormal();
  ASSERT_TRUE(RunUntil([&] { return !main.isMaximized(); }));
  RunFor(50);
  EXPECT_EQ(main.centralWidget()->size(), QSize(729, 459));
  EXPECT_EQ(Plate().ClientWidth, 729);
  EXPECT_EQ(Plate().ClientHeight, 459);
  const QRect screen = main.screen()->availableGeometry();
  const QRect frame = main.frameGeometry();
  // The title bar must not start above the usable screen, where it could not be reached to move
  // the window.
  EXPECT_GE(frame.top(), screen.top());
  // One pixel either way is allowed, since halving an odd size rounds.
  EXPECT_LE(std::abs(frame.center().x() - screen.center().x()), 1);
  // A frame taller than the screen cannot be centred with its title bar in view, so then only the
  // check of the top applies.
  if (frame.height() <= screen.height()) {
    EXPECT_LE(std::abs(frame.center().y() - screen.center().y()), 1);
  }
}

TEST_F(LabTest, UnMaximizedAPanelOpensBesideTheFormAndTakesNoneOfItsRoom) {
  Open();
  QMainWindow& main = Lab().Main();
  // Time for the maximizing to take effect before it is undone.
  RunFor(100);  // maximized on a real display, too
  main.showNormal();
  ASSERT_TRUE(RunUntil([&] { return !main.isMaximized(); }));
  RunFor(50);
  const QSize design(729, 459);
  ASSERT_EQ(main.centralWidget()->size(), design);
  const int narrow = main.width();
  for (QDockWidget* panel : {Lab().InspectorDock(), Lab().PlotsDock()}) {
    panel->show();
    // The window itself must grow to make room for the panel, instead of the form giving up some
    // of its own.
    ASSERT_TRUE(RunUntil([&] { return main.width() > narrow; }))
        << panel->windowTitle().toStdString();
    RunFor(50);
    const QWidget& form = *main.centralWidget();
    // Growing a size to the design size changes nothing only if it is at least as large in both
    // directions.
    EXPECT_EQ(form.size().expandedTo(design), form.size()) << panel->windowTitle().toStdString();
    EXPECT_TRUE(form.rect().contains(Form().WidgetOf(Plate().Panel1)->geometry()));
    panel->hide();
    RunFor(50);
  }
  // Maximized, the panels share the screen with the form as it has room.
  main.showMaximized();
  ASSERT_TRUE(RunUntil([&] { return main.isMaximized(); }));
  // The form's lower limit on its size holds only while the window is not maximized; kept on, it
  // would push the panels off a small screen.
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
    // Back to 100 for each key, so the expected positions do not depend on the keys before: an
    // arrow moves by 1, a page by 10, and Home and End go to the limits 80 and 400.
    Plate().SB_Skalen.SetPosition(100);
    QTest::keyClick(&bar, c.Key);
    EXPECT_EQ(Plate().SB_Skalen.Position(), c.Position)
        << QKeySequence(c.Key).toString().toStdString();
    // The label must follow a key press as well as the bar does.
    EXPECT_EQ(Plate().Lbl_Skalen.Caption(), SkalenText(c.Position));
  }
}

TEST_F(LabTest, EnterInEitherFieldSetsUpAnew) {
  Open();
  for (auto [edit, text] :
       {std::pair{&Plate().Edit_anzAg, "7"}, std::pair{&Plate().Edit_size, "9"}}) {
    QLineEdit& field = Widget<QLineEdit>(*edit);
    // Selects the old text, so that typing replaces it instead of adding to it.
    field.selectAll();
    QTest::keyClicks(&field, text);
    // Read just before Enter, as the setup draws from the generator and moves its state on. An
    // equal SetupSeed afterwards proves that a new setup ran.
    const std::uint32_t seed = Plate().RandomGen.State;
    QTest::keyClick(&field, Qt::Key_Return);
    EXPECT_EQ(Plate().SetupSeed, seed);  // a new setup started from there
    EXPECT_EQ(Plate().StepCount, 0u);
  }
  // The 7 from the first round is still in force after Enter in the other field, so a setup reads
  // both fields whichever of them was used.
  EXPECT_EQ(Plate().MarketCount, 7);
  EXPECT_EQ(Plate().CellSize, 9);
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
    // A new window for each case, so neither an old message nor an open panel carries over.
    Open();
    if (c.Inspector) {
      Lab().InspectorDock()->show();
      // Lets the panel take its room first, because the message is placed by where the form's
      // fields are at that moment.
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
    // The fields stay in view, so the user can read what is wrong and see the value to correct at
    // the same time.
    EXPECT_FALSE(box->frameGeometry().intersects(Global(*Form().WidgetOf(Plate().GroupBox1))))
        << c.Says << (c.Inspector ? ", with the inspector" : "");
    // Keeping clear of the fields must not push the message off the screen, which is the harder
    // part with the inspector open.
    EXPECT_TRUE(box->screen()->availableGeometry().contains(box->geometry()));
  }
}

}  // namespace
