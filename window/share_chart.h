#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <vector>

#include "chart_view.h"

class QBarCategoryAxis;
class QBarSet;
class QStackedBarSeries;
class QValueAxis;

/// One bar of the share chart.
struct TShareBar {
  QString Label;  ///< under the bar: the market's index, or "others"
  double Share = 0.0;
  QColor Color;
  bool operator==(const TShareBar&) const = default;
};

/// A bar chart of the markets' current shares of the cells, largest first,
/// each bar in its market's colour (Qt Charts). Each bar is a set of its own
/// in a stacked series, the one way Qt Charts gives bars colours of their own.
class TShareChart : public TChartView {
 public:
  /// The most bars shown: the largest markets and one bar for the rest.
  static constexpr int kBars = 21;

  explicit TShareChart(QWidget* parent = nullptr);

  /// The bars, at most kBars of them, left to right.
  void SetBars(std::vector<TShareBar> bars);
  const std::vector<TShareBar>& Bars() const { return Shown; }

  QSize sizeHint() const override { return {500, 200}; }
  QSize minimumSizeHint() const override { return {200, 120}; }

  /// True when the markets' names stand upright, not fitting under their bars.
  bool LabelsUpright() const;
  /// What the pointer at `at` (in the view) is told: the market of the bar
  /// there and its share; empty away from the bars.
  QString TipAt(QPointF at) const;

 protected:
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void FitLabels(const QStringList& labels);

  QStackedBarSeries* Series = nullptr;
  QBarCategoryAxis* Markets = nullptr;
  QValueAxis* Shares = nullptr;
  std::vector<QBarSet*> Sets;
  std::vector<TShareBar> Shown;
};
