#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <vector>

#include "bounded_series.h"

/// A small chart of one series over ticks: each point of a bounded series is
/// drawn as the band from its least to its greatest value, so merged spikes
/// stay visible. The axis shows the first and last tick and the value range.
class TSeriesChart : public QWidget {
 public:
  TSeriesChart(const QString& title, QColor color, QWidget* parent = nullptr);

  /// The points to draw, oldest first.
  void SetPoints(std::vector<TSeriesPoint> points);
  const std::vector<TSeriesPoint>& Points() const { return Data; }

  QSize sizeHint() const override { return {260, 110}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString Title;
  QColor Color;
  std::vector<TSeriesPoint> Data;
};
