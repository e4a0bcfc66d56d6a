// What the window teaches a class, all of it from the lesson (lessons/ in
// the source, which the page reads too): the tooltips, the first start's
// hint, How the model works, the examples and their notes, the calm and the
// large picture.

#include <QPushButton>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolButton>

#include "explanations.h"
#include "lab_fixture.h"
#include "large_picture.h"
#include "lesson.h"
#include "lesson_bar.h"
#include "lesson_picture.h"
#include "qt_controls.h"

namespace {

std::vector<const platform::TControl*> ControlsOf(const TMovePlate& plate) {
  std::vector<const platform::TControl*> controls;
  const std::function<void(const platform::TControl&)> collect = [&](const platform::TControl& c) {
    controls.push_back(&c);
    for (const platform::TControl* child : c.Children()) collect(*child);
  };
  for (const platform::TControl* child : plate.Children()) collect(*child);
  return controls;
}

QString Untipped(const QString& tip) {
  QTextDocument document;
  document.setHtml(tip);
  return document.toPlainText();
}

// Every control of the form, the picture too after a new setup, and every
// menu entry that has a tooltip says what the lesson says, and nothing of
// the window's own.
TEST_F(LabTest, EveryTooltipIsTheLessons) {
  Open({"--stopped"});
  const QStringList lesson = TLesson::Get().Texts();
  for (int setup = 0; setup < 2; ++setup) {
    const auto controls = ControlsOf(Plate());
    ASSERT_GE(controls.size(), 25u);
    for (const platform::TControl* control : controls) {
      const QWidget* widget = Form().WidgetOf(*control);
      ASSERT_NE(widget, nullptr) << control->Name;
      EXPECT_EQ(Untipped(widget->toolTip()), ExplanationOf(*control)) << control->Name;
      EXPECT_FALSE(widget->toolTip().isEmpty()) << control->Name;
    }
    Plate().B_setup.Click();
  }
  int explained = 0;
  for (const QMenu* menu : Lab().Main().menuBar()->findChildren<QMenu*>())
    for (const QAction* entry : menu->actions()) {
      if (entry->toolTip() == entry->text().remove('&')) continue;  // Qt's own: the entry's text
      EXPECT_TRUE(lesson.contains(Untipped(entry->toolTip()))) << entry->text().toStdString();
      ++explained;
    }
  EXPECT_GE(explained, 16);
}

// The first start shows the hint above the form, whose buttons open the
// guide and the examples; once closed, it stays closed.
TEST_F(LabTest, TheFirstStartPointsToTheGuideAndTheExamples) {
  Open({"--stopped"});
  TLessonBar& bar = Lab().LessonBar();
  ASSERT_TRUE(bar.isVisible());
  EXPECT_TRUE(bar.Text().contains(TLesson::Get().Hint().left(40).toHtmlEscaped()));
  EXPECT_EQ(bar.Buttons(), QStringList({TLesson::Get().ActionLabel("guide"),
                                        TLesson::Get().ActionLabel("examples")}));
  for (QPushButton* button : bar.findChildren<QPushButton*>())
    if (button->text() == TLesson::Get().ActionLabel("guide")) button->click();
  EXPECT_TRUE(Lab().GuideDock()->isVisible());
  bar.findChild<QToolButton*>("lessonClose")->click();
  EXPECT_FALSE(bar.isVisible());
  Open({"--stopped"});
  EXPECT_FALSE(Lab().LessonBar().isVisible());
}

// F1 opens How the model works as a panel beside the form, never over it:
// the lesson's guide with its sections and pictures the program made.
TEST_F(LabTest, F1OpensTheGuideBesideTheFormWithPicturesOfTheModel) {
  Open({"--stopped"});
  ASSERT_TRUE(RunUntil([&] { return QApplication::activeWindow() == &Lab().Main(); }));
  QTest::keyClick(&Lab().Main(), Qt::Key_F1);
  QDockWidget& dock = *Lab().GuideDock();
  ASSERT_TRUE(RunUntil([&] { return dock.isVisible(); }));
  EXPECT_FALSE(dock.isFloating());
  EXPECT_FALSE(Global(dock).intersects(Global(*Form().WidgetOf(Plate().Panel1)) &
                                       Global(*Lab().Main().centralWidget())));
  auto* text = dock.findChild<QTextBrowser*>();
  ASSERT_NE(text, nullptr);
  const QString shown = text->toPlainText();
  for (const char* section :
       {"A tick", "Returns to scale", "The picture", "Using it", "The measures", "Things to notice",
        "Things to try", "Questions for a class", "References"})
    EXPECT_TRUE(shown.contains(QString::fromUtf8(section))) << section;
  // Its pictures are the worlds they name, drawn by the program.
  int pictures = 0;
  const QRegularExpression address(QStringLiteral(R"(\((world:[^)\s]+))"));
  for (auto m = address.globalMatch(TLesson::Get().Guide()); m.hasNext(); ++pictures) {
    const QString world = m.next().captured(1);
    const QImage image =
        text->document()->resource(QTextDocument::ImageResource, QUrl(world)).value<QImage>();
    const auto picture = ReadLessonPicture(world.toStdString());
    ASSERT_TRUE(picture) << picture.Message;
    EXPECT_EQ(image, platform::qt::ImageOf(DrawLessonPicture(*picture.Value)->Data()))
        << world.toStdString();
  }
  EXPECT_GE(pictures, 6);
}

// Each example opens at its speed, stopped or running as it says, with its
// note above the form until closed, and replays to the batch runner's cells.
TEST_F(LabTest, EachExampleOpensAtItsSpeedAndStateAndReplaysAsTheBatchRunnerRunsIt) {
  Open({"--stopped"});
  ASSERT_GE(TLesson::Get().Examples().size(), 6u);
  for (const TLessonExample& example : TLesson::Get().Examples()) {
    const std::string title = example.Title.toStdString();
    ASSERT_TRUE(Lab().OpenExample(example)) << title << ": " << Plate().LastMessage();
    EXPECT_EQ(Lab().Speed(), example.Speed) << title;
    EXPECT_EQ(Plate().Timer1.Enabled(), !example.Stopped) << title;
    EXPECT_TRUE(Lab().LessonBar().isVisible()) << title;
    EXPECT_TRUE(Lab().LessonBar().Text().contains(example.Notice.toHtmlEscaped())) << title;
    QStringList buttons;
    for (const QString& action : example.Actions)
      buttons << TLesson::Get().ActionLabel(action, example.Watch);
    EXPECT_EQ(Lab().LessonBar().Buttons(), buttons) << title;

    if (Plate().Timer1.Enabled()) Plate().B_stop.Click();
    const int ticks = std::max(example.Watch + 3, 5);
    for (int t = 0; t < ticks; ++t) Lab().Step();
    QTemporaryDir dir;
    ASSERT_TRUE(Lab().SaveCellsAs(dir.filePath("window.csv")));
    const QString run = WriteFile(dir, "run.csv", TLesson::Get().RunFile(example).toUtf8());
    ASSERT_TRUE(RunBatchProgram({"--schedule", run, "--ticks", QString::number(ticks), "--out",
                                 "/dev/null", "--cells", dir.filePath("batch.csv")}));
    EXPECT_EQ(Contents(dir.filePath("window.csv")), Contents(dir.filePath("batch.csv"))) << title;
  }
}

// A note's "Run to tick" runs the world up to the tick to watch and stops
// there, the window answering meanwhile.
TEST_F(LabTest, RunToTickStopsAtTheTickToWatch) {
  Open({"--stopped"});
  const TLessonExample& merger = TLesson::Get().Examples()[5];
  ASSERT_TRUE(merger.Actions.contains("runTo"));
  ASSERT_TRUE(Lab().OpenExample(merger));
  Lab().Act("runTo", merger.Watch);
  ASSERT_TRUE(RunUntil([&] { return Plate().World().StepCount() >= 100; }));
  RunFor(100);
  EXPECT_EQ(Plate().World().StepCount(), static_cast<std::uint32_t>(merger.Watch));
  EXPECT_FALSE(Plate().Timer1.Enabled());
}

// The calm picture: a map that alternates at every tick is told once in the
// status bar; calm, a new picture comes at most three times a second while
// the run goes on unchanged.
TEST_F(LabTest, TheCalmPictureChangesAtMostThreeTimesASecond) {
  Open({"--stopped"});
  ASSERT_TRUE(Lab().OpenExample(TLesson::Get().Examples()[1]));  // prices that swing
  for (int t = 0; t < 30; ++t) Lab().Step();
  ASSERT_TRUE(Lab().Calm().Alternating());
  EXPECT_EQ(Lab().Main().statusBar()->currentMessage(), TLesson::Get().Note("flashing"));
  Lab().SetCalm(true);
  Lab().SetSpeed(kDesignedSpeed);
  Plate().B_stop.Click();
  QWidget* picture = Form().WidgetOf(*Plate().DisplayImage);
  QImage last;
  int changes = 0;
  QElapsedTimer clock;
  clock.start();
  const std::uint32_t from = Plate().World().StepCount();
  while (clock.elapsed() < 1500) {
    RunFor(15);
    const QImage shown = picture->grab().toImage();
    if (shown != last) ++changes;
    last = shown;
  }
  EXPECT_GT(Plate().World().StepCount(), from + 20);  // it ran on
  EXPECT_LE(changes, 6) << "pictures shown in 1.5 s";
}

// The picture for the projector opens whole, at the largest whole factor the
// screen allows, cell edges sharp, with the tick and the settings below.
TEST_F(LabOnAWideScreenTest, TheLargePictureIsAWholeScaleOfTheFrameWithItsCaption) {
  Open({"--stopped"});
  if (Lab().Main().screen()->availableGeometry().height() < 1000)
    GTEST_SKIP() << "needs a screen 1000 pixels high";
  for (int t = 0; t < 12; ++t) Lab().Step();
  Lab().ShowLargePicture();
  TLargePicture& large = Lab().LargePicture();
  ASSERT_TRUE(RunUntil([&] { return large.isVisible(); }));
  RunFor(100);
  large.Refresh();
  const int k = large.Factor();
  EXPECT_EQ(k, 2);  // 404 pixels twice on 1080
  EXPECT_TRUE(large.Caption().startsWith("tick 11 \u00b7 markets 10, cell size 6, seed 0"));
  EXPECT_TRUE(Lab().Main().screen()->availableGeometry().contains(large.frameGeometry()));
  const QImage big = large.grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QImage frame = platform::qt::ImageOf(Plate().DisplayImage->Picture.Data())
                           .convertToFormat(QImage::Format_RGB32);
  const QPoint origin = large.PictureRect().topLeft();
  bool same = true;
  for (int y = 0; y < frame.height() && same; ++y)
    for (int x = 0; x < frame.width() && same; ++x)
      for (const QPoint d :
           {QPoint(0, 0), QPoint(k - 1, 0), QPoint(0, k - 1), QPoint(k - 1, k - 1)})
        same = same && big.pixel(origin + QPoint(x, y) * k + d) == frame.pixel(x, y);
  EXPECT_TRUE(same) << "the large picture is the frame scaled by " << k << ", pixel for pixel";
}

// The speed, the calm picture and the panels come back in the next session;
// the run does not: it starts from the design's settings as always.
TEST_F(LabTest, TheNextSessionKeepsTheWindowsSettingsButNotTheRun) {
  Open();
  Lab().SetSpeed(2);
  Lab().SetCalm(true);
  Lab().ShowPlots();
  Form().Call([this] {
    Plate().Edit_anzAg.SetText("30");
    Plate().B_setup.Click();
  });
  RunFor(50);
  Open();  // the window closes and opens again
  EXPECT_EQ(Lab().Speed(), 2u);
  EXPECT_TRUE(Lab().Calm().Calm());
  EXPECT_TRUE(Lab().PlotsDock()->isVisible());
  EXPECT_EQ(Plate().World().Def().MarketCount, 10);
  EXPECT_EQ(Plate().World().Def().Seed, 0u);
  EXPECT_TRUE(Plate().Timer1.Enabled());
}

// The pictures of docs/window.md, made from the window itself when
// TOMVELAR_SCREENSHOTS names a folder (scripts/screenshots.sh).
TEST_F(LabTest, ScreenshotsForTheDocs) {
  const QString folder = qEnvironmentVariable("TOMVELAR_SCREENSHOTS");
  if (folder.isEmpty()) GTEST_SKIP() << "TOMVELAR_SCREENSHOTS names no folder";
  Open({"--stopped"});
  Lab().Main().showNormal();
  Lab().Main().resize(1280, 760);
  RunFor(300);
  Lab().Main().grab().save(folder + "/window-first-start.png");

  Lab().LessonBar().CloseNote();
  ASSERT_TRUE(Lab().OpenExample(TLesson::Get().Examples()[3]));  // travel getting dearer
  Lab().ShowPlots();
  for (int t = 0; t < 420; ++t) Lab().Step();
  RunFor(300);
  Lab().Plots().Refresh();
  RunFor(100);
  Lab().Main().grab().save(folder + "/window-plots.png");
  Lab().LessonBar().CloseNote();
  RunFor(200);
  Lab().Main().grab().save(folder + "/window.png");

  Lab().PlotsDock()->hide();
  Lab().Inspector().Select(18);
  Lab().InspectorDock()->show();
  RunFor(300);
  Lab().Inspector().Refresh();
  RunFor(100);
  Lab().Main().grab().save(folder + "/window-inspector.png");
  Lab().InspectorDock()->hide();

  Lab().ShowGuide();
  RunFor(300);
  Lab().Main().grab().save(folder + "/how-the-model-works.png");
  Lab().GuideDock()->hide();

  Lab().LargePicture().resize(900, 900);
  Lab().LargePicture().show();
  RunFor(300);
  Lab().LargePicture().Refresh();
  RunFor(100);
  Lab().LargePicture().grab().save(folder + "/large-picture.png");
  Lab().LargePicture().hide();

  // The default map of the default world.
  Open({"--stopped"});
  Lab().Main().showNormal();
  Lab().Main().resize(1400, 900);
  Lab().LessonBar().CloseNote();
  Lab().ShowMap();
  ASSERT_TRUE(Lab().Map().Start());
  QElapsedTimer clock;
  clock.start();
  while (Lab().Map().Running() && clock.elapsed() < 120000) RunFor(100);
  // A point's world opened and run until it settled.
  QTest::mouseClick(&Lab().Map().View(), Qt::LeftButton, {},
                    Lab().Map().View().SquareOf(15, 20).center().toPoint());
  for (int t = 0; t < 20; ++t) Lab().Step();
  RunFor(200);
  Lab().Main().grab().save(folder + "/window-map.png");
  ASSERT_TRUE(Lab().Map().SavePicture(folder + "/map.svg").empty());
}

}  // namespace

namespace {

// A panel floated beside the form is floating where it was in the next
// session, and shown again over nothing of the window's bars.
TEST_F(LabOnAWideScreenTest, AFloatedPanelComesBackWhereItWas) {
  Open({"--plots"});
  if (Lab().Main().screen()->availableGeometry().width() < 1600)
    GTEST_SKIP() << "needs a screen 1600 pixels wide";
  QDockWidget* plots = Lab().PlotsDock();
  ASSERT_TRUE(RunUntil([&] { return plots->isVisible(); }));
  plots->setFloating(true);
  const QRect form = Global(*Form().WidgetOf(Plate().Panel1));
  plots->move(form.right() + 40, form.top());
  ASSERT_TRUE(RunUntil([&] { return plots->isFloating() && plots->pos().x() > form.right(); }));
  RunFor(100);
  const QRect was = plots->frameGeometry();
  Open();
  QDockWidget* again = Lab().PlotsDock();
  ASSERT_TRUE(RunUntil([&] { return again->isVisible(); }));
  RunFor(100);
  EXPECT_TRUE(again->isFloating());
  EXPECT_EQ(again->frameGeometry(), was);
  EXPECT_FALSE(again->frameGeometry().intersects(Global(*Lab().Main().statusBar())));
  again->hide();
  again->show();
  RunFor(100);
  EXPECT_FALSE(again->frameGeometry().intersects(Global(*Lab().Main().statusBar())));
}

}  // namespace
