// View > Map: where worlds end up over two settings, computed on threads
// while the form runs on, to the outcome table tomvelar-batch writes.

#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "lab_fixture.h"
#include "map_panel.h"

namespace {

// The batch runner's words of a copied command, the table written to `file`.
QStringList BatchWords(const QString& command, const QString& file) {
  QStringList words = command.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  words.removeFirst();  // the program
  words.last() = file;
  return words;
}

TMapRequest SmallMap(const TRunSettings& base) {
  TMapRequest request;
  request.Base = base;
  request.X = {TRunSetting::Scale, "1", "1.3", "0.1"};
  request.Y = {TRunSetting::TravelRate, "0.02", "0.1", "0.04"};
  request.Seeds = 2;
  request.Ticks = 300;
  return request;
}

}  // namespace

// The map's data is the batch runner's outcome table for the same sweep; its
// points are drawn in the palette's colours; a click opens the point's world
// in the form, stopped, and it runs to the batch runner's cells.
TEST_F(LabTest, MapIsTheBatchRunnersOutcomesAndAClickOpensThePointsWorld) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  Open({"--stopped", "--markets", "12", "--cell-size", "8", "--seed", "5", "--prod-cost", "60"});
  Lab().ShowMap();
  TMapPanel& map = Lab().Map();
  map.SetRequest(SmallMap(Lab().SettingsNow()));
  ASSERT_TRUE(map.Start());
  ASSERT_TRUE(RunUntil([&] { return !map.Running() && map.Done() == map.Runs(); }));
  ASSERT_EQ(map.Runs(), 4u * 3u * 2u);
  EXPECT_TRUE(map.Said().contains(QStringLiteral("24"))) << map.Said().toStdString();

  ASSERT_TRUE(RunBatchProgram(BatchWords(map.Command(), dir.filePath("batch.csv"))));
  const std::string table = map.Table();
  EXPECT_EQ(QByteArray::fromStdString(table), Contents(dir.filePath("batch.csv")));
  EXPECT_TRUE(map.SaveTable(dir.filePath("window.csv")).empty());
  EXPECT_EQ(Contents(dir.filePath("window.csv")), Contents(dir.filePath("batch.csv")));
  EXPECT_TRUE(map.SavePicture(dir.filePath("map.png")).empty());
  EXPECT_TRUE(map.SavePicture(dir.filePath("map.svg")).empty());
  EXPECT_TRUE(Contents(dir.filePath("map.svg")).contains("--until-settled"));

  TMapView& view = map.View();
  const QImage drawn = view.grab().toImage();
  const QColor grey(190, 190, 190);  // a point with no value yet
  for (std::size_t column = 0; column < 4; ++column)
    for (std::size_t row = 0; row < 3; ++row)
      EXPECT_NE(drawn.pixelColor(view.SquareOf(column, row).center().toPoint()), grey)
          << column << "," << row;

  // Scale 1.2, travel rate 0.06: its first seed's world.
  Plate().B_stop.Click();  // running: the click stops it
  QTest::mouseClick(&view, Qt::LeftButton, {}, view.SquareOf(2, 1).center().toPoint());
  EXPECT_FALSE(Plate().Timer1.Enabled());
  EXPECT_EQ(Plate().World().StepCount(), 0u);
  for (int t = 0; t < 6; ++t) Lab().Step();
  ASSERT_TRUE(Lab().SaveCellsAs(dir.filePath("window-cells.csv")));
  ASSERT_TRUE(RunBatchProgram({"--markets", "12", "--cell-size", "8", "--seed", "5", "--prod-cost",
                               "60", "--scale", "1.2", "--travel-rate", "0.06", "--ticks", "6",
                               "--out", "/dev/null", "--cells", dir.filePath("batch-cells.csv")}));
  EXPECT_EQ(Contents(dir.filePath("window-cells.csv")), Contents(dir.filePath("batch-cells.csv")));
}

// A map that cannot be made says why and keeps the map drawn before; a map
// cancelled half way has no data to save; the form ticks on meanwhile.
TEST_F(LabTest, MapRefusesWhatItCannotMakeAndCancelsWhileTheFormRuns) {
  // Worlds of many cells and markets, each a fraction of a second's run.
  Open({"--markets", "300", "--cell-size", "1"});
  TMapPanel& map = Lab().Map();
  TMapRequest tiny = SmallMap(Lab().SettingsNow());
  tiny.X.To = "1.1";
  tiny.Seeds = 1;
  map.SetRequest(tiny);
  ASSERT_TRUE(map.Start());
  ASSERT_TRUE(RunUntil([&] { return !map.Running(); }));
  const std::string table = map.Table();
  ASSERT_FALSE(table.empty());

  struct TBad {
    TMapAxis X;
    TMapAxis Y;
    const char* Said;
  };
  const TBad bad[] = {
      {{TRunSetting::Scale, "1", "1.3", "0.1"},
       {TRunSetting::Scale, "1", "2", "1"},
       "same setting"},
      {{TRunSetting::Scale, "1", "1.3", "0"},
       {TRunSetting::TravelRate, "0.1", "0.2", "0.1"},
       "scale"},
      {{TRunSetting::Scale, "1", "x", "0.1"},
       {TRunSetting::TravelRate, "0.1", "0.2", "0.1"},
       "1:x:0.1"},
      {{TRunSetting::Markets, "1", "2000", "1"},
       {TRunSetting::CellSize, "1", "1000", "1"},
       "1000000"},
  };
  for (const TBad& b : bad) {
    TMapRequest request = SmallMap(Lab().SettingsNow());
    request.X = b.X;
    request.Y = b.Y;
    map.SetRequest(request);
    EXPECT_FALSE(map.Start()) << b.Said;
    EXPECT_TRUE(map.Said().contains(QString::fromUtf8(b.Said))) << map.Said().toStdString();
    EXPECT_EQ(map.Table(), table) << b.Said;
  }

  // Many long runs: cancelled after a while, with the form ticking meanwhile.
  TMapRequest many = SmallMap(Lab().SettingsNow());
  many.X = {TRunSetting::Scale, "1.01", "1.1", "0.01"};
  many.Y = {TRunSetting::TravelRate, "0.01", "0.1", "0.01"};
  map.SetRequest(many);
  ASSERT_TRUE(map.Start());
  const std::uint32_t before = Plate().World().StepCount();
  ASSERT_TRUE(TicksPast(before + 3));
  EXPECT_TRUE(map.Running());
  map.Cancel();
  ASSERT_TRUE(RunUntil([&] { return map.Said().startsWith(QStringLiteral("Cancelled")); }));
  EXPECT_LT(map.Done(), map.Runs());
  EXPECT_TRUE(map.Table().empty());
  QTemporaryDir dir;
  EXPECT_NE(map.SaveTable(dir.filePath("map.csv")).find("not done"), std::string::npos);
  EXPECT_FALSE(QFile::exists(dir.filePath("map.csv")));
}

// The status bar says where the world settled once that is known, as the
// batch runner finds it for the run so far; a parameter moved starts the
// watch anew.
TEST_F(LabTest, StatusBarSaysWhereTheWorldSettledAsTheBatchRunnerFindsIt) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  Open({"--stopped", "--markets", "12", "--cell-size", "8", "--seed", "5", "--scale", "1.1"});
  QLabel* settled = Lab().SettledField();
  const auto batchSays = [&](int ticks) {
    EXPECT_TRUE(Lab().SaveRunAs(dir.filePath("run.csv")));
    EXPECT_TRUE(
        RunBatchProgram({"--schedule", dir.filePath("run.csv"), "--ticks", QString::number(ticks),
                         "--until-settled", "--outcomes", dir.filePath("outcome.csv")}));
    const QList<QByteArray> rows = Contents(dir.filePath("outcome.csv")).split('\n');
    const QList<QByteArray> header = rows[0].split(',');
    const QList<QByteArray> row = rows[1].split(',');
    return QStringLiteral("settled at tick %1, period %2")
        .arg(QString::fromUtf8(row[header.indexOf("settled_at")]),
             QString::fromUtf8(row[header.indexOf("period")]));
  };
  for (int t = 0; t < 60 && !Lab().Settling().Settled(); ++t) Lab().Step();
  ASSERT_TRUE(Lab().Settling().Settled());
  Lab().RefreshStatus();
  EXPECT_FALSE(settled->isHidden());
  EXPECT_EQ(settled->text(), batchSays(200));
  EXPECT_FALSE(settled->toolTip().isEmpty());

  const std::uint32_t moved = Plate().World().StepCount();
  Press(*Shown, Plate().SB_Skalen, Qt::Key_Left, 10);
  Lab().Step();
  Lab().RefreshStatus();
  EXPECT_TRUE(settled->isHidden());
  for (int t = 0; t < 200 && !Lab().Settling().Settled(); ++t) Lab().Step();
  ASSERT_TRUE(Lab().Settling().Settled());
  EXPECT_GE(Lab().Settling().Settled()->At, moved);
  Lab().RefreshStatus();
  EXPECT_EQ(settled->text(), batchSays(1000));
}
