// What the window tells a class: tooltips, How the model works, the examples.

#include <QFile>
#include <QTextBrowser>
#include <QTextDocument>

#include "explanations.h"
#include "lab_fixture.h"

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
    EXPECT_EQ(Plate().StepCount, 0u);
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
