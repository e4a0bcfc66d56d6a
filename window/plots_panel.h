#pragma once

#include <QTimer>
#include <QtGlobal>
#include <array>
#include <cstdint>
#include <vector>

#include "market_stats.h"
#include "structure_history.h"

class QWidget;
class TMovePlate;
class TRunJournal;
class TSeriesChart;
class TShareChart;

/// The plots panel: the market structure over the current run (markets with
/// customers, the largest market's share, the Herfindahl–Hirschman index and
/// the customer-weighted mean price, against the tick), with the changes of
/// the parameters marked on the time axis, and the markets' shares now as
/// bars. A tick only records its summary; the charts are redrawn from a timer
/// at most kFramesPerSecond times a second, and only while the panel is seen
/// and something changed. Where drawing takes long (a slow screen, a busy
/// machine) the frames come further apart, so that drawing takes no more than
/// kDrawShare of the time and never holds the run up for long.
class TPlotsPanel {
 public:
  /// The most frames a second.
  static constexpr int kFramesPerSecond = 30;
  /// The most of the time that drawing the plots may take.
  static constexpr double kDrawShare = 0.05;

  /// Follows `plate`'s run and marks the changes `journal` holds; both must
  /// outlive the panel.
  TPlotsPanel(const TMovePlate& plate, const TRunJournal& journal);
  ~TPlotsPanel();
  TPlotsPanel(const TPlotsPanel&) = delete;
  TPlotsPanel& operator=(const TPlotsPanel&) = delete;

  /// The panel's content, for a dock.
  QWidget* Panel() const { return Content; }

  /// A new run was set up: the plots start afresh.
  void SetUp();
  /// A tick was done: its summary goes into the history.
  void Ticked();
  /// Shows what changed since the last time, if the panel is seen.
  void Refresh();

  const TStructureHistory& History() const { return Past; }
  TSeriesChart* Chart(TStructureStat stat) const { return Charts[static_cast<std::size_t>(stat)]; }
  TShareChart* Shares() const { return ShareBars; }
  /// How many times the charts were redrawn (for tests and benchmarks).
  std::uint64_t Redraws() const { return Frames; }
  /// The time between frames at present.
  int FrameIntervalMs() const { return Repainter.interval(); }
  /// What a frame costs at present, updating and painting, in milliseconds.
  double FrameCostMs() const { return FrameCostNs / 1e6; }

 private:
  void ShowSeries();
  void ShowMarkers();
  void ShowShares();
  /// Spaces the frames by what the last ones cost.
  void Pace(qint64 updateNs);

  const TMovePlate& Plate;
  const TRunJournal& Journal;
  QWidget* Content = nullptr;
  std::array<TSeriesChart*, kStructureStats.size()> Charts{};
  TShareChart* ShareBars = nullptr;
  QTimer Repainter;

  TStructureHistory Past;
  std::vector<TMarketRow> Rows;
  std::uint64_t ShownHistory = ~std::uint64_t{0};
  std::uint64_t ShownJournal = ~std::uint64_t{0};
  std::uint64_t Frames = 0;
  qint64 PaintedNs = 0;    ///< the charts' painting time as of the last frame
  double FrameCostNs = 0;  ///< a running mean of a frame's update and painting
};
