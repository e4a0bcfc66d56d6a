// Run files: a session saved and run again by the batch runner, and a run
// file replayed in the window.

#include "lab_fixture.h"

namespace {

// --- Run files --------------------------------------------------------------------

TEST_F(LabTest, ARunFileReplayedInTheWindowReachesTheBatchRunnersFrame) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString run = WriteFile(dir, "run.csv", kReplayedRun);
  ASSERT_TRUE(RunBatchProgram({"--schedule", run, "--ticks", "12", "--out", "/dev/null", "--frame",
                               dir.filePath("batch.png"), "--cells", dir.filePath("batch.csv")}));

  // From the command line, and from File > Open run in a window with another run.
  for (const bool fromMenu : {false, true}) {
    if (fromMenu) {
      Open({"--stopped", "--markets", "30"});
      Lab().Step();
      ASSERT_TRUE(Lab().OpenRun(run));
    } else {
      Open({"--stopped", "--schedule", run.toStdString()});
    }
    EXPECT_EQ(Plate().World().Def().MarketCount, 12);
    EXPECT_EQ(Plate().World().Def().Seed, 77u);
    EXPECT_EQ(Plate().World().StepCount(), 0u);
    ASSERT_TRUE(Lab().Replayer().Active());
    Lab().RefreshStatus();
    EXPECT_EQ(Lab().ReplayField()->text(), "replaying \"" + run + "\": 4 changes to come");
    for (int t = 0; t < 12; ++t) {
      Lab().Step();
      // The scroll bars show what the next tick uses.
      if (t == 2) {
        EXPECT_EQ(Plate().Lbl_Skalen.Caption(), "1.2");
      }
      if (t == 5) {
        EXPECT_EQ(Plate().SB_FahrtKost.Position(), 20);
      }
    }
    EXPECT_FALSE(Lab().Replayer().Active());  // every change is made
    EXPECT_EQ(Plate().SB_Skalen.Position(), 90);
    ASSERT_TRUE(Lab().SavePictureAs(dir.filePath("window.png")));
    ASSERT_TRUE(Lab().SaveCellsAs(dir.filePath("window.csv")));
    EXPECT_EQ(Contents(dir.filePath("window.png")), Contents(dir.filePath("batch.png")))
        << "from the menu: " << fromMenu;
    EXPECT_EQ(Contents(dir.filePath("window.csv")), Contents(dir.filePath("batch.csv")))
        << "from the menu: " << fromMenu;
  }
}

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
  QTest::keyClick(&Lab().Main(), Qt::Key_N, Qt::ControlModifier);
  ASSERT_EQ(Plate().World().StepCount(), 0u);
  Press(lab, Plate().SB_Skalen, Qt::Key_End);
  Press(lab, Plate().SB_ProdKost, Qt::Key_Home);
  // Moves while it ticks on its own.
  Lab().StartStopAction()->trigger();
  ASSERT_TRUE(TicksPast(15));
  Press(lab, Plate().SB_Skalen, Qt::Key_Home);
  Press(lab, Plate().SB_FahrtKost, Qt::Key_End);
  ASSERT_TRUE(TicksPast(Plate().World().StepCount() + 15));
  // Stopped: single steps with moves between them, several before one tick,
  // the reset button, and at the end a move that no tick has used yet.
  Lab().StartStopAction()->trigger();
  Press(lab, Plate().SB_FahrtKost, Qt::Key_Left, 3);
  Lab().Step();
  Press(lab, Plate().SB_ProdKost, Qt::Key_PageDown);
  Press(lab, Plate().SB_ProdKost, Qt::Key_Right, 4);
  Press(lab, Plate().SB_Skalen, Qt::Key_PageDown, 2);
  Lab().Step();
  Lab().Step();
  Plate().B_reset.Click();
  Lab().Step();
  Lab().Step();
  Press(lab, Plate().SB_FahrtKost, Qt::Key_PageUp);
  const std::uint32_t ticks = Plate().World().StepCount();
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
  ASSERT_TRUE(args.Value) << args.Message;
  std::ostringstream rows;
  std::ostringstream cells;
  ASSERT_EQ(RunBatch(*args.Value, {rows, &cells, {}}).Value, TBatchEnd::Done);
  EXPECT_TRUE(rows.str() == TicksHeader("", false) + seen.Rows) << "every tick's markets";
  // The command, pasted into a shell, gives the same rows.
  QProcess shell;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("PATH",
                     QFileInfo(TOMVELAR_BATCH_EXE).path() + ":" + environment.value("PATH"));
  shell.setProcessEnvironment(environment);
  shell.start("sh", {"-c", command});
  ASSERT_TRUE(shell.waitForFinished(60000));
  EXPECT_TRUE(shell.readAllStandardOutput().toStdString() == rows.str()) << command.toStdString();
  EXPECT_TRUE(cells.str() == Contents(dir.filePath("window-cells.csv")).toStdString());
  EXPECT_TRUE(Contents(dir.filePath("batch.png")) == Contents(dir.filePath("window.png")));

  // Save data and Save plot data replay the journal in the background while
  // the run goes on; they give the tables up to the tick it was asked at.
  Lab().StartStopAction()->trigger();
  ASSERT_TRUE(Lab().SaveDataAs(dir.filePath("data.csv")));
  EXPECT_FALSE(Lab().SaveSummaryAs(dir.filePath("summary.csv")));  // one at a time
  ASSERT_NE(ShownBox(), nullptr);
  ShownBox()->hide();
  ASSERT_TRUE(RunUntil([&] { return !Lab().SavingData(); }));
  const std::uint32_t later = Plate().World().StepCount();
  ASSERT_TRUE(Lab().SaveSummaryAs(dir.filePath("summary.csv")));
  ASSERT_TRUE(RunUntil([&] { return !Lab().SavingData(); }));
  EXPECT_GT(later, ticks);  // the window went on ticking
  EXPECT_TRUE(Contents(dir.filePath("data.csv")).toStdString() == rows.str());
  std::size_t end = 0;
  for (std::uint32_t t = 0; t < later; ++t) end = seen.Summary.find('\n', end) + 1;
  EXPECT_TRUE(Contents(dir.filePath("summary.csv")).toStdString() ==
              TicksHeader("", true) + seen.Summary.substr(0, end));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 6);  // no temporary left
}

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
    for (int t = 0; t < 4; ++t) Lab().Step();
    ASSERT_TRUE(Lab().Replayer().Active()) << c.How;
    c.Change(*Shown);
    EXPECT_FALSE(Lab().Replayer().Active()) << c.How;
    EXPECT_TRUE(
        Lab().Main().statusBar()->currentMessage().startsWith("Replay of \"" + run + "\" ended: "))
        << c.How;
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
  Lab().Step();
  for (const auto& c : cases) {
    const QString run = WriteFile(dir, "run.csv", c.Text);
    EXPECT_FALSE(Lab().OpenRun(run)) << c.Says;
    ASSERT_NE(ShownBox(), nullptr);
    EXPECT_TRUE(ShownBox()->text().startsWith("Could not open the run: \"" + run + "\"" + c.Says))
        << ShownBox()->text().toStdString();
    ShownBox()->hide();
    // The run goes on as it was.
    EXPECT_EQ(Plate().World().StepCount(), 1u);
    EXPECT_EQ(Plate().World().Def().MarketCount, 10);
    EXPECT_FALSE(Lab().Replayer().Active());
  }
}

}  // namespace
