/*
 * Keeps the history of a run and draws it as line charts, with a bar chart of the current shares.
 * Ticked only records; a timer calls Refresh, which compares the revisions of history and journal
 * with those last shown and redraws what differs. Each redraw is timed, and Pace turns its cost
 * into the next timer interval.
 */
#include "plots_panel.h"

#include <QElapsedTimer>
#include <QGridLayout>
#include <QWidget>
#include <algorithm>

#include "facsSteer.h"
#include "lesson.h"
#include "run_journal.h"
#include "series_chart.h"
#include "share_chart.h"
#include "text.h"

namespace {

QColor ColourOf(const TMeasureShape& shape) {
  return {static_cast<int>((shape.Colour >> 16) & 0xff),
          static_cast<int>((shape.Colour >> 8) & 0xff), static_cast<int>(shape.Colour & 0xff)};
}

}  // namespace

TPlotsPanel::TPlotsPanel(const TMovePlate& plate, const TRunJournal& journal)
    : Plate(plate), Journal(journal), Content(new QWidget) {
  Content->setObjectName(QStringLiteral("PlotsPanel"));
  auto* layout = new QGridLayout(Content);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setSpacing(4);
  // Two plots a row, the title, axis and meaning the lesson's; the shares below.
  for (const TMeasureShape& shape : kMeasureShapes) {
    const TLessonMeasure measure = TLesson::Get().Measure(shape.Name);
    auto* chart = new TSeriesChart(measure.Title, measure.Axis, ColourOf(shape), Content);
    chart->setObjectName(measure.Axis);
    chart->SetMeaning(measure.Meaning);
    chart->SetValueBounds(shape.Floor, shape.Ceiling);
    const int i = static_cast<int>(shape.Measure);
    layout->addWidget(chart, i / 2, i % 2);
    Charts[static_cast<std::size_t>(shape.Measure)] = chart;
  }
  ShareBars = new TShareChart(Content);
  ShareBars->setObjectName(QStringLiteral("shares"));
  // Rounds up, so the bars get a row of their own under the last charts: 4 measures give (4 + 1) /
  // 2 = 2, 5 give 3.
  layout->addWidget(ShareBars, static_cast<int>(kMeasureCount + 1) / 2, 0, 1, 2);

  Repainter.setInterval(1000 / kFramesPerSecond);
  QObject::connect(&Repainter, &QTimer::timeout, [this] { Refresh(); });
  Repainter.start();
}

TPlotsPanel::~TPlotsPanel() { Repainter.stop(); }

void TPlotsPanel::SetUp() {
  Past.Reset();
  Refresh();
}

void TPlotsPanel::Ticked() { Past.Record(Plate.World()); }

void TPlotsPanel::Refresh() {
  // Returns before the shown revisions are updated, so changes made while hidden stay pending and
  // the first refresh once visible draws them.
  if (!Content->isVisible()) return;
  const bool series = Past.Revision() != ShownHistory;
  const bool markers = Journal.Revision() != ShownJournal;
  if (!series && !markers) return;
  QElapsedTimer clock;
  clock.start();
  if (series) {
    ShowSeries();
    ShowShares();
    ShownHistory = Past.Revision();
  }
  if (markers) {
    ShowMarkers();
    ShownJournal = Journal.Revision();
  }
  ++Frames;
  Pace(clock.nsecsElapsed());
}

void TPlotsPanel::Pace(qint64 updateNs) {
  // The charts paint after an update, when the event loop gets to it: what
  // they painted since the last frame belongs to that frame.
  qint64 painted = ShareBars->PaintNs();
  for (const TSeriesChart* chart : Charts) painted += chart->PaintNs();
  // PaintNs is taken as a running total, so subtracting the last sum leaves the new painting: sums
  // of 9 ms, then 12 ms, give 3 ms.
  const auto cost = static_cast<double>(updateNs + painted - PaintedNs);
  PaintedNs = painted;
  // The first frame sets the mean outright; later ones count for a fifth, so one slow frame moves
  // it only partly: 10 ms followed by 20 ms gives 12 ms.
  FrameCostNs = Frames <= 1 ? cost : 0.8 * FrameCostNs + 0.2 * cost;
  // At a share of 0.05, a 4 ms frame asks for 80 ms. A 1 ms frame asks for 20 and is held at 33;
  // one of 60 ms asks for 1200 and is held at 1000.
  const double ms = FrameCostNs / 1e6 / kDrawShare;
  Repainter.setInterval(static_cast<int>(std::clamp(ms, 1000.0 / kFramesPerSecond, 1000.0)));
}

void TPlotsPanel::ShowSeries() {
  for (const TStructureStat stat : kStructureStats) Chart(stat)->SetPoints(Past.Points(stat));
}

void TPlotsPanel::ShowMarkers() {
  std::vector<TChartMarker> markers;
  for (const TScheduledChange& change : Journal.Changes()) {
    const TSettingShape& shape = ShapeOf(change.Parameter);
    markers.push_back({static_cast<double>(change.Tick),
                       QStringLiteral("%1 %2").arg(
                           QString::fromUtf8(shape.Caption.data(), std::ssize(shape.Caption)),
                           QString::fromStdString(LabelText(change.Parameter, change.Value)))});
  }
  for (TSeriesChart* chart : Charts) chart->SetMarkers(markers);
}

void TPlotsPanel::ShowShares() {
  MarketRowsOf(Plate.World(), Rows);
  const TTickSummary summary = Summarize(Rows);
  std::vector<TShareBar> bars;
  if (summary.TotalCells > 0 && Plate.World().StepCount() > 0) {
    const auto total = static_cast<double>(summary.TotalCells);
    const auto active = static_cast<std::size_t>(summary.ActiveMarkets);
    const std::size_t kBars = TShareChart::kBars;
    // When more markets are active than there are bars, one bar is kept for the rest: with 8 bars
    // and 12 markets, the 7 largest are shown and the others share the eighth.
    const std::vector<int> largest = LargestMarkets(Rows, active <= kBars ? kBars : kBars - 1);
    long long shown = 0;
    for (const int k : largest) {
      const TMarketRow& row = Rows[static_cast<std::size_t>(k)];
      const platform::TColor color = Plate.World().Markets()[k].FillColor;
      bars.push_back({QString::number(k), row.Cells / total,
                      QColor(static_cast<int>(platform::GetRValue(color)),
                             static_cast<int>(platform::GetGValue(color)),
                             static_cast<int>(platform::GetBValue(color)))});
      shown += row.Cells;
    }
    if (largest.size() < active)
      bars.push_back({QStringLiteral("others"),
                      static_cast<double>(summary.TotalCells - shown) / total,
                      QColor(150, 150, 150)});
  }
  ShareBars->SetBars(std::move(bars));
}
