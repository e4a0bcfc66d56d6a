#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <optional>
#include <vector>

#include "bounded_series.h"
#include "chart_view.h"

class QAreaSeries;
class QGraphicsLineItem;
class QGraphicsRectItem;
class QGraphicsSimpleTextItem;
class QLineSeries;
class QValueAxis;

/// An axis's range tidied for people: ends on whole steps, a step being 1, 2
/// or 5 times a power of ten.
struct TNiceScale {
  double Low = 0.0;
  double High = 1.0;
  double Step = 1.0;
  int Decimals = 0;  ///< the decimals a step needs
};
/// The tidy range that covers [low, high] in about `steps` steps (an empty
/// range is widened around its value).
TNiceScale NiceScale(double low, double high, int steps);
/// Gives a value axis this range, step between ticks and decimals in its
/// labels, touching only what differs (every change lays the labels out anew).
void SetScale(QValueAxis& axis, double low, double high, double step, int decimals);

/// A mark on the time axis: a line at a tick, labelled (what changed there).
struct TChartMarker {
  double Tick = 0.0;
  QString Label;
  bool operator==(const TChartMarker&) const = default;
};

/// A chart of one series over ticks, on Qt Charts: each point of a bounded
/// series is drawn as the band from its least to its greatest value at the
/// middle of the ticks it covers, so that spikes stay visible when points
/// merge (a line while each point is one tick). Both axes have titles, their
/// numbers follow ChartLocale(), and markers draw as dashed lines across the
/// plot with their labels at the top.
class TSeriesChart : public TChartView {
 public:
  /// The most points drawn; the points given merge down to these.
  static constexpr std::size_t kDrawn = 300;
  /// The most marks shown: the latest ones.
  static constexpr std::size_t kMostMarkers = 256;

  /// `title` above the chart, `valueTitle` beside the value axis.
  TSeriesChart(const QString& title, const QString& valueTitle, QColor color,
               QWidget* parent = nullptr);
  ~TSeriesChart() override;

  /// The value axis always reaches these values where given, and ends there
  /// while the values stay within them (a share from 0 to 1, a count from 0).
  void SetValueBounds(std::optional<double> floor, std::optional<double> ceiling);
  /// What the chart's values mean, for its tooltip before how to use it.
  void SetMeaning(const QString& meaning);
  /// The points to draw, oldest first; points whose values are not numbers
  /// are left out.
  void SetPoints(std::vector<TSeriesPoint> points);
  const std::vector<TSeriesPoint>& Points() const { return Data; }
  /// The marks on the time axis, in tick order; those outside the ticks shown
  /// are hidden, and of very many only the latest kMostMarkers are kept.
  void SetMarkers(std::vector<TChartMarker> markers);
  const std::vector<TChartMarker>& Markers() const { return Marks; }
  /// How many marks are in view at present.
  int VisibleMarkers() const;
  /// Where each mark's line is (its x in the view), and where its label is,
  /// nothing for those not shown. A label stands beside its own line, within
  /// the plot, over no other label; the latest marks come first.
  std::vector<std::optional<double>> MarkerLines() const;
  std::vector<std::optional<QRectF>> MarkerLabels() const;

  /// Zooms the tick axis by `factor` (below 1 in) around the pixel column
  /// `atX`, or moves it by `pixels`, within the ticks there are; the axis
  /// then stays where the user put it as the run goes on, until ResetZoom
  /// shows every tick again.
  void ZoomTicks(double factor, double atX);
  void PanTicks(double pixels);
  void ResetZoom();
  bool IsZoomed() const { return Zoomed; }
  /// The room beyond values that reach an end of the value axis, as a share
  /// of its range.
  static constexpr double kHeadroom = 0.06;

  QValueAxis* TickAxis() const { return Ticks; }
  QValueAxis* ValueAxis() const { return Values; }

  QSize sizeHint() const override { return {250, 200}; }
  QSize minimumSizeHint() const override { return {160, 120}; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  struct TMarkItem {
    QGraphicsLineItem* Line;
    QGraphicsRectItem* Ground;  ///< carries the label
    QGraphicsSimpleTextItem* Text;
  };
  void FitAxes();
  /// Shows the ticks from `from` to `to` within those there are, numbered
  /// at steps that fit the plot's width.
  void ShowTicks(double from, double to);
  /// How many steps of an axis fit `pixels`, a label every `each` pixels.
  static int StepsFor(double pixels, double each);
  void PlaceMarkers();
  /// The tooltip at the pointer: the labels of the markers under it.
  void ShowMarkerAt(QPointF at);
  /// What the mouse does on the chart, and what a band is.
  QString HelpTip() const;

  QLineSeries* Upper = nullptr;
  QLineSeries* Lower = nullptr;
  QAreaSeries* Band = nullptr;
  QValueAxis* Ticks = nullptr;
  QValueAxis* Values = nullptr;
  std::optional<double> Floor;
  std::optional<double> Ceiling;
  double AllFirst = 0.0;  ///< the tick axis's ends when it shows every tick
  double AllLast = 1.0;
  std::vector<TSeriesPoint> Data;
  std::vector<TChartMarker> Marks;
  std::vector<TMarkItem> MarkItems;
  bool Zoomed = false;
  std::optional<double> Dragged;  ///< where a drag along the ticks is
  QString Meaning;
  QString DefaultTip;
  std::size_t Dropped = 0;  ///< the earliest markers left out
};
