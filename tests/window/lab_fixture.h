// What the window's tests share: the window as main() builds it, a fixture
// that shows it on the offscreen platform, and helpers for files, the batch
// runner and the ticks a run makes.
#pragma once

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
#include <QInputDialog>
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
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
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
#include "lab_window.h"
#include "market_stats.h"
#include "picture_overlay.h"
#include "plots_panel.h"
#include "qt_form.h"
#include "rounding.h"
#include "run_csv.h"
#include "series_chart.h"
#include "share_chart.h"
#include "start_options.h"
#include "text.h"

/// The program's window as main() builds it, with command-line options.
struct TShownLab {
  TMovePlate Plate;
  platform::qt::TQtForm Form{Plate};
  std::unique_ptr<TLabWindow> Lab;
  explicit TShownLab(const std::vector<std::string>& args) {
    const TStartArgs parsed = ParseWindowArgs(args);
    if (!parsed.Value) throw std::runtime_error(parsed.Message);
    ApplyStartOptions(Plate, *parsed.Value);
    Form.AddTimer(Plate.Timer1);
    Lab = std::make_unique<TLabWindow>(Plate, Form);
    if (parsed.Value->Plots) Lab->ShowPlots();
    if (parsed.Value->Schedule) Lab->Replay(*parsed.Value->Schedule, parsed.Value->ScheduleName);
    Lab->Show();
  }
};

class LabTest : public testing::Test {
 protected:
  void SetUp() override {
    QSettings().clear();  // every test starts as a first session
    Saved = platform::DecimalSeparator();
    platform::SetDecimalSeparator('.');
  }
  void TearDown() override {
    Shown.reset();
    platform::SetDecimalSeparator(Saved);
  }
  void Open(const std::vector<std::string>& args = {}) {
    Shown.reset();
    Shown = std::make_unique<TShownLab>(args);
  }
  TMovePlate& Plate() { return Shown->Plate; }
  platform::qt::TQtForm& Form() { return Shown->Form; }
  TLabWindow& Lab() { return *Shown->Lab; }
  template <class T>
  T& Widget(const platform::TControl& control) {
    return *dynamic_cast<T*>(Form().WidgetOf(control));
  }
  QRect Global(const QWidget& widget) { return platform::qt::ScreenRect(widget); }
  bool TicksPast(std::uint32_t count) {
    return RunUntil([&] { return Plate().World().StepCount() > count; });
  }
  QMessageBox* ShownBox() {
    QMessageBox* box = Form().MessageBox();
    return box && box->isVisible() ? box : nullptr;
  }
  /// The centre of a cell's visible square, in pixels of the picture.
  static QPoint PixelOf(const TMovePlate& plate, int row, int col) {
    const TCell& cell =
        plate.World().Cells()[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
    return {cell.PositionX, cell.PositionY};
  }

  char Saved = '.';
  std::unique_ptr<TShownLab> Shown;
};

/// The window on a wide offscreen screen (tests/data/wide_screen.json, 1920 ×
/// 1080), and at scale factor 2 on it: CTest runs these suites so.
class LabOnAWideScreenTest : public LabTest {};
class LabAtScaleFactorTwoTest : public LabTest {};

/// Writes `text` to `name` in `dir`; returns the path.
inline QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& text) {
  QFile file(dir.filePath(name));
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(text);
  return file.fileName();
}

/// Runs tomvelar-batch; false, with its message as a test failure, when it fails.
inline bool RunBatchProgram(const QStringList& args) {
  QProcess batch;
  batch.start(QStringLiteral(TOMVELAR_BATCH_EXE), args);
  if (!batch.waitForFinished(60000)) return false;
  EXPECT_EQ(batch.exitCode(), 0) << batch.readAllStandardError().toStdString();
  return batch.exitCode() == 0;
}

inline QByteArray Contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline const QByteArray kReplayedRun =
    "tick,parameter,value\n0,markets,12\n0,cell_size,5\n0,seed,77\n0,scale,1.1\n"
    "0,travel_rate,0.1\n0,prod_cost,50\n3,scale,1.2\n6,travel_rate,0.04\n6,prod_cost,80\n"
    "9,scale,0.99\n";

/// Every tick's markets as the tables show them, since the last setup.
class TTicksSeen {
 public:
  explicit TTicksSeen(TMovePlate& plate) {
    Ticks = plate.Ticked.Join([&plate, this] {
      MarketRowsOf(plate.World(), Markets);
      AppendMarketRows(Rows, "", plate.World().StepCount() - 1, Markets);
      AppendSummaryRow(Summary, "", plate.World().StepCount() - 1, Summarize(Markets));
    });
    SetUps = plate.SetUpDone.Join([this] {
      Rows.clear();
      Summary.clear();
    });
  }
  std::string Rows;
  std::string Summary;

 private:
  std::vector<TMarketRow> Markets;
  platform::TEvent<>::TSubscription Ticks;
  platform::TEvent<>::TSubscription SetUps;
};

/// Moves a scroll bar as the user does, with a key.
inline void Press(TShownLab& lab, const platform::TScrollBar& bar, Qt::Key key, int times = 1) {
  for (int i = 0; i < times; ++i) QTest::keyClick(lab.Form.WidgetOf(bar), key);
}
