// What the window tells a class: tooltips, How the model works, the examples.

#include <QFile>
#include <QTextBrowser>
#include <QTextDocument>

#include "explanations.h"
#include "lab_fixture.h"
#include "large_picture.h"
#include "qt_controls.h"

namespace {

// Every control of the form says what it does in the model, the picture too
// after a new setup, and so do the panels.
TEST_F(LabTest, EveryControlAndPanelExplainsItself) {
  Open({"--stopped"});
  std::vector<const platform::TControl*> controls;
  const std::function<void(const platform::TControl&)> collect = [&](const platform::TControl& c) {
    controls.push_back(&c);
    for (const platform::TControl* child : c.Children()) collect(*child);
  };
  for (int setup = 0; setup < 2; ++setup) {
    controls.clear();
    for (const platform::TControl* child : Plate().Children()) collect(*child);
    ASSERT_GE(controls.size(), 25u);
    for (const platform::TControl* control : controls) {
      const QWidget* widget = Form().WidgetOf(*control);
      ASSERT_NE(widget, nullptr) << control->Name;
      EXPECT_FALSE(widget->toolTip().isEmpty()) << control->Name;
    }
    Plate().B_setup.Click();
  }
  EXPECT_TRUE(Form().WidgetOf(Plate().SB_Skalen)->toolTip().contains("Above 1"));
  EXPECT_EQ(Form().WidgetOf(Plate().Label12)->toolTip(),
            Form().WidgetOf(Plate().SB_Skalen)->toolTip());
  EXPECT_FALSE(Lab().InspectorDock()->toolTip().isEmpty());
  EXPECT_FALSE(Lab().PlotsDock()->toolTip().isEmpty());
}

// Help > How the model works: the rules, the price, and pictures the program
// made of three small worlds, which differ as the scale does.
TEST_F(LabTest, HowTheModelWorksShowsTheRulesWithPicturesOfTheModel) {
  Open({"--stopped"});
  QWidget* guide = ModelGuide(&Lab().Main());
  guide->show();
  const auto* text = guide->findChild<QTextBrowser*>();
  ASSERT_NE(text, nullptr);
  const QString shown = text->toPlainText();
  for (const char* says : {"A tick", "price = product cost", "scale above 1", "red ring"})
    EXPECT_TRUE(shown.contains(QString::fromUtf8(says))) << says;
  std::vector<QImage> pictures;
  for (const char* name : {"above", "one", "below"}) {
    const QVariant image = text->document()->resource(
        QTextDocument::ImageResource, QUrl(QStringLiteral("tomvelar:%1").arg(name)));
    pictures.push_back(image.value<QImage>());
    EXPECT_EQ(pictures.back().size(), QSize(160, 160)) << name;
  }
  EXPECT_NE(pictures[0], pictures[1]);
  EXPECT_NE(pictures[1], pictures[2]);
  delete guide;
}

// Each example is a run file shipped with the program, opened as Open run
// opens one, with what to watch in the status bar; tomvelar-batch runs it too.
TEST_F(LabTest, EachExampleOpensAsARunFileAndSaysWhatToWatch) {
  Open({"--stopped"});
  for (const TExample& example : kExamples) {
    ASSERT_TRUE(Lab().OpenExample(example)) << example.Title << ": " << Plate().LastMessage();
    EXPECT_EQ(Lab().Main().statusBar()->currentMessage(), QString::fromUtf8(example.Watch));
    EXPECT_EQ(Plate().World().StepCount(), 0u);
    QFile file(QStringLiteral(":/examples/%1").arg(example.File));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << example.File;
    QTemporaryDir dir;
    const QString run = WriteFile(dir, "run.csv", file.readAll());
    EXPECT_TRUE(RunBatchProgram({"--schedule", run, "--ticks", "3", "--out", "/dev/null"}))
        << example.File;
  }
  QStringList titles;
  for (QAction* menu : Lab().Main().menuBar()->actions()) titles << menu->text();
  EXPECT_TRUE(titles.contains("E&xamples"));
}

}  // namespace

namespace {

// The calm picture: a map that alternates at every tick is told once in the
// status bar; calm, the picture holds for a third of a second while the run
// goes on unchanged, and the large picture shows what the form shows.
TEST_F(LabTest, TheCalmPictureHoldsAnAlternatingMapAndTheLargePictureFollowsIt) {
  Open({"--stopped"});
  ASSERT_TRUE(Lab().OpenExample(kExamples[1]));  // prices that swing every tick
  for (int t = 0; t < 80; ++t) Lab().Step();
  ASSERT_TRUE(Lab().Calm().Alternating());
  EXPECT_TRUE(Lab().Main().statusBar()->currentMessage().contains("Calm picture"));

  QWidget* picture = Form().WidgetOf(*Plate().DisplayImage);
  const auto shown = [picture] {
    return picture->grab().toImage().convertToFormat(QImage::Format_RGB32);
  };
  const auto live = [this] {
    return platform::qt::ImageOf(Plate().DisplayImage->Picture.Data())
        .convertToFormat(QImage::Format_RGB32);
  };
  Lab().SetCalm(true);
  Lab().Step();
  RunFor(10);
  const QImage held = shown();
  EXPECT_EQ(held, live());
  const std::uint32_t tick = Plate().World().StepCount();
  for (int t = 0; t < 3; ++t) Lab().Step();
  RunFor(10);
  EXPECT_EQ(shown(), held);                          // no flashing
  EXPECT_NE(live(), held);                           // while the map swings
  EXPECT_EQ(Plate().World().StepCount(), tick + 3);  // and the run goes on
  RunFor(TCalmPicture::kCalmMs + 50);
  Lab().Step();
  RunFor(10);
  EXPECT_EQ(shown(), live());  // a third of a second later, the map as it is

  // The picture for the projector: whole-number scaling, cell edges sharp.
  QDockWidget* dock = Lab().LargePictureDock();
  dock->show();
  dock->raise();
  RunFor(100);
  TLargePicture& large = Lab().LargePicture();
  large.resize(900, 850);
  large.Refresh();
  const int k = large.Factor();
  EXPECT_EQ(k, 2);  // 404 pixels twice in 850
  const QImage big = large.grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QImage small = large.Picture().convertToFormat(QImage::Format_RGB32);
  const QPoint origin((900 - 404 * k) / 2, (850 - 404 * k) / 2);
  for (const QPoint p : {QPoint(0, 0), QPoint(101, 57), QPoint(403, 403), QPoint(200, 300)})
    for (const QPoint d : {QPoint(0, 0), QPoint(k - 1, k - 1)})
      EXPECT_EQ(big.pixel(origin + p * k + d), small.pixel(p)) << p.x() << "," << p.y();
}

}  // namespace

namespace {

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

}  // namespace

namespace {

// The pictures of docs/window.md, made from the window itself when
// TOMVELAR_SCREENSHOTS names a folder (scripts/screenshots.sh).
TEST_F(LabTest, ScreenshotsForTheDocs) {
  const QString folder = qEnvironmentVariable("TOMVELAR_SCREENSHOTS");
  if (folder.isEmpty()) GTEST_SKIP() << "TOMVELAR_SCREENSHOTS names no folder";
  Open({"--stopped", "--plots"});
  Lab().Main().showNormal();
  Lab().Main().resize(1280, 760);
  ASSERT_TRUE(Lab().OpenExample(kExamples[3]));  // travel getting dearer halfway
  for (int t = 0; t < 420; ++t) Lab().Step();
  RunFor(300);
  Lab().Plots().Refresh();
  TSeriesChart& structure = *Lab().Plots().Chart(TStructureStat::ActiveMarkets);
  structure.ZoomTicks(0.5, structure.Plot()->plotArea().center().x());
  RunFor(100);
  Lab().Main().grab().save(folder + "/window-plots.png");

  QWidget* guide = ModelGuide(&Lab().Main());
  guide->resize(720, 900);
  guide->show();
  RunFor(200);
  guide->grab().save(folder + "/how-the-model-works.png");
  delete guide;

  Lab().PlotsDock()->hide();
  QDockWidget& large = *Lab().LargePictureDock();
  large.setFloating(true);
  large.show();
  RunFor(100);
  // Beside the form, which it keeps clear of.
  const QWidget& form = *Form().WidgetOf(Plate().Panel1);
  large.move(form.mapToGlobal(QPoint(form.width() + 20, 0)));
  large.resize(900, 880);
  RunFor(300);
  Lab().LargePicture().Refresh();
  RunFor(100);
  Lab().LargePicture().grab().save(folder + "/large-picture.png");
}

}  // namespace
