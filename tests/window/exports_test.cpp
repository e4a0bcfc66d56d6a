// The seed for the next setup, and the picture, cells and data the window saves.

#include "lab_fixture.h"

namespace {

// --- Seed and export --------------------------------------------------------------

TEST_F(LabTest, TheSeedForTheNextSetupIsCheckedThenUsedAndShown) {
  Open();
  // This is 2^32, one more than the largest 32-bit seed.
  EXPECT_FALSE(Lab().SetNextSeed("4294967296"));
  ASSERT_NE(ShownBox(), nullptr);
  EXPECT_TRUE(
      ShownBox()->text().startsWith("seed for next setup: \"4294967296\" is outside 0 to "));
  ShownBox()->hide();
  // Spaces around the number are accepted. The seed is looked for in the world only after the next
  // click on setup.
  EXPECT_TRUE(Lab().SetNextSeed(" 42 "));
  Plate().B_setup.Click();
  EXPECT_EQ(Plate().World().Def().Seed, 42u);
  Lab().RefreshStatus();
  EXPECT_EQ(Lab().SeedField()->text(), "seed 42");
  Plate().B_setup.Click();  // the state carries over from the setup before
  Lab().RefreshStatus();
  EXPECT_NE(Plate().World().Def().Seed, 42u);
  EXPECT_EQ(Lab().SeedField()->text(), QStringLiteral("seed %1").arg(Plate().World().Def().Seed));
}

TEST_F(LabTest, SavedPictureAndCellsAreTheBatchRunnersFilesForTheSameRun) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The run is stopped so that the seven steps below are its only ticks, matching the --ticks 7
  // given to the batch runner.
  Open({"--stopped", "--markets", "12", "--cell-size", "5", "--seed", "77", "--scale", "1.1",
        "--travel-rate", "0.1", "--prod-cost", "50"});
  for (int t = 0; t < 7; ++t) Lab().Step();
  ASSERT_TRUE(Lab().SavePictureAs(dir.filePath("window.png")));
  ASSERT_TRUE(Lab().SaveCellsAs(dir.filePath("window.csv")));

  QProcess batch;
  // The settings must repeat those given to the window, or the files differ. The table of rows
  // goes to /dev/null because only the picture and the cells are compared.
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
  // Checked before the files are opened, so a failed run is reported with the program's own error
  // text and not as a missing file.
  ASSERT_EQ(batch.exitCode(), 0) << batch.readAllStandardError().toStdString();
  for (const char* kind : {"png", "csv"}) {
    QFile window(dir.filePath(QStringLiteral("window.") + kind));
    QFile runner(dir.filePath(QStringLiteral("batch.") + kind));
    ASSERT_TRUE(window.open(QIODevice::ReadOnly) && runner.open(QIODevice::ReadOnly));
    const QByteArray bytes = window.readAll();
    // Two empty files would be equal as well, so the size is checked first.
    EXPECT_GT(bytes.size(), 100) << kind;
    EXPECT_EQ(bytes, runner.readAll()) << kind;
  }
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 4);  // no temporary left

  // The folder does not exist, so the save must fail. The message has to name the path and also
  // contain a colon followed by a space.
  const QString nowhere = dir.filePath("no/such/dir/x.png");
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
  // The six saves share one signature, so a single loop can try each of them with an empty path, a
  // path that is a folder and a path in a missing folder: 18 failures in all.
  const TSave saves[] = {&TLabWindow::SavePictureAs, &TLabWindow::SaveCellsAs,
                         &TLabWindow::SavePlotAs,    &TLabWindow::SaveRunAs,
                         &TLabWindow::SaveDataAs,    &TLabWindow::SaveSummaryAs};
  for (const QString& path : {QString(), dir.path(), dir.filePath("no such dir/x.csv")}) {
    for (const TSave save : saves) {
      (Lab().*save)(path);  // the tables fail in the background
      ASSERT_TRUE(RunUntil([&] { return !Lab().SavingData(); }));
      ASSERT_NE(ShownBox(), nullptr) << path.toStdString();
      EXPECT_TRUE(ShownBox()->text().startsWith("Could not save")) << path.toStdString();
      // A box left open would satisfy the check for the next save even if that one said nothing.
      ShownBox()->hide();
    }
  }
  // Hidden files are listed too, so a temporary file whose name starts with a dot would be found.
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
  Lab().Step();
  EXPECT_EQ(Plate().World().StepCount(), 2u);
}

TEST_F(LabTest, ClosingTheProgressOfASaveCancelsIt) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  Open({"--stopped", "--markets", "100", "--cell-size", "2"});
  // The save must still be running when its dialog is closed, so it is given 300 ticks of 100
  // markets to write.
  for (int t = 0; t < 300; ++t) Lab().Step();
  // True only says that the save has begun; how it ends is known once SavingData turns false.
  ASSERT_TRUE(Lab().SaveDataAs(dir.filePath("data.csv")));
  const auto progress = Lab().Main().findChildren<QProgressDialog*>();
  ASSERT_EQ(progress.size(), 1);
  EXPECT_EQ(progress.front()->windowTitle(), "Save data");
  progress.front()->show();   // as it shows once the save takes a while
  progress.front()->close();  // as its title bar's close button does
  ASSERT_TRUE(RunUntil([&] { return !Lab().SavingData(); }));
  EXPECT_TRUE(Lab().Main().statusBar()->currentMessage().endsWith("was cancelled."));
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
  Lab().Step();  // the window goes on
  EXPECT_EQ(Plate().World().StepCount(), 301u);
}

}  // namespace

namespace {

// A bad value keeps the seed dialog open with the reason; a good one closes
// it and is taken.
TEST_F(LabTest, TheSeedDialogStaysOpenWithTheReasonUntilTheValueIsOne) {
  Open();
  QStringList seen;
  int step = 0;
  QTimer typist;
  // AskForSeed does not return while its dialog is open, so the typing is done by a timer that
  // fires inside the dialog's own message loop. It must be started before the call, and it does
  // nothing until a dialog is active.
  QObject::connect(&typist, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    if (step == 0) {
      dialog->setTextValue(QStringLiteral("4294967296"));
      // The step is raised before accept, so a later tick cannot type the same value again.
      ++step;
      dialog->accept();
    } else if (step == 1 && dialog->isVisible()) {
      // The label is read on a tick after the bad value was entered, when it should hold the
      // reason. It is kept in a list and checked once the dialog has closed.
      seen << dialog->labelText();
      dialog->setTextValue(QStringLiteral("77"));
      ++step;
      dialog->accept();
    }
  });
  typist.start(20);
  Lab().AskForSeed();
  typist.stop();
  ASSERT_EQ(step, 2);
  ASSERT_EQ(seen.size(), 1);
  EXPECT_TRUE(seen[0].contains("seed for next setup: \"4294967296\" is outside 0 to"))
      << seen[0].toStdString();
  EXPECT_EQ(ShownBox(), nullptr);  // said in the dialog, not in a box of its own
  // Setup was not pressed here: the accepted seed is already the state of the generator.
  EXPECT_EQ(Plate().RandomGen.State, 77u);
}

}  // namespace
