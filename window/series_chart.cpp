#include "series_chart.h"

#include <QAreaSeries>
#include <QChart>
#include <QFontMetricsF>
#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPen>
#include <QValueAxis>
#include <QWheelEvent>
#include <algorithm>
#include <array>
#include <cmath>

#include "lesson.h"

// Takes the smallest of 1, 2, 5 and 10 times a power of ten that is no less than the raw step.
// From 0 to 7 in 4 steps the raw step is 1.75, so the step is 2 and the range 0 to 8.
TNiceScale NiceScale(double low, double high, int steps) {
  if (!(high > low)) {
    // A single value of 50 becomes 45 to 55; near zero the pad is 1, since a tenth of the value
    // would leave next to no range.
    const double pad = std::max(std::abs(low) * 0.1, 1.0);
    low -= pad;
    high += pad;
  }
  const double raw = (high - low) / std::max(steps, 1);
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  double step = power;
  // The factor 10 catches raw steps above 5 times the power: 7 gives a step of 10.
  for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
    step = factor * power;
    if (step >= raw) break;
  }
  TNiceScale scale;
  scale.Step = step;
  scale.Low = std::floor(low / step) * step;
  scale.High = std::ceil(high / step) * step;
  // A step of 0.5 needs one decimal. The small addend keeps a logarithm that lands just under a
  // whole number from being floored one too low, which would add a needless decimal.
  scale.Decimals = std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
  return scale;
}

namespace {

void StyleAxis(QValueAxis& axis, const QString& title, const QFont& small) {
  axis.setTitleText(title);
  axis.setTitleFont(small);
  axis.setLabelsFont(small);
  // Ticks are counted from 0 and not from the axis's low end, so the labels stay on whole steps
  // when the range is panned, zoomed or given headroom.
  axis.setTickType(QValueAxis::TicksDynamic);
  axis.setTickAnchor(0.0);
  axis.setMinorTickCount(0);
}

}  // namespace

void SetScale(QValueAxis& axis, double low, double high, double step, int decimals) {
  const QString format = QStringLiteral("%.%1f").arg(decimals);
  if (axis.tickInterval() != step) axis.setTickInterval(step);
  if (axis.labelFormat() != format) axis.setLabelFormat(format);
  if (axis.min() != low || axis.max() != high) axis.setRange(low, high);
}

TSeriesChart::TSeriesChart(const QString& title, const QString& valueTitle, QColor color,
                           QWidget* parent)
    : TChartView(title, parent),
      Upper(new QLineSeries),
      Lower(new QLineSeries),
      Ticks(new QValueAxis),
      Values(new QValueAxis) {
  setMinimumSize(minimumSizeHint());
  Band = new QAreaSeries(Upper, Lower);
  QColor fill = color;
  fill.setAlpha(90);
  Band->setBrush(fill);
  Band->setPen(QPen(color, 1.5));
  Plot()->addSeries(Band);
  StyleAxis(*Ticks, QStringLiteral("tick"), SmallFont());
  StyleAxis(*Values, valueTitle, SmallFont());
  Plot()->addAxis(Ticks, Qt::AlignBottom);
  Plot()->addAxis(Values, Qt::AlignLeft);
  Band->attachAxis(Ticks);
  Band->attachAxis(Values);
  FitAxes();
  connect(Plot(), &QChart::plotAreaChanged, this, [this] { PlaceMarkers(); });
  setMouseTracking(true);
  DefaultTip = HelpTip();
  setToolTip(Tip(DefaultTip));
}

TSeriesChart::~TSeriesChart() = default;

QString TSeriesChart::HelpTip() const {
  const QString use = TLesson::Get().ChartText(QStringLiteral("use"));
  return Meaning.isEmpty() ? use : Meaning + QLatin1Char(' ') + use;
}

void TSeriesChart::SetMeaning(const QString& meaning) {
  Meaning = meaning;
  DefaultTip = HelpTip();
  setToolTip(Tip(DefaultTip));
}

void TSeriesChart::SetValueBounds(std::optional<double> floor, std::optional<double> ceiling) {
  Floor = floor;
  Ceiling = ceiling;
  FitAxes();
}

void TSeriesChart::SetPoints(std::vector<TSeriesPoint> points) {
  Data = std::move(points);
  // A chart some hundred pixels wide shows no more than kDrawn points: more
  // neighbours merge into their least and greatest value as they are drawn.
  const std::size_t group = std::max<std::size_t>((Data.size() + kDrawn - 1) / kDrawn, 1);
  // The group size is rounded up: 700 points go in threes and give 234 drawn, so the limit is
  // never passed.
  QList<QPointF> upper;
  QList<QPointF> lower;
  upper.reserve(static_cast<qsizetype>(kDrawn));
  lower.reserve(static_cast<qsizetype>(kDrawn));
  TSeriesPoint merged;
  bool open = false;  // some points are in `merged`
  for (std::size_t i = 0; i < Data.size(); ++i) {
    const TSeriesPoint& p = Data[i];
    // A point left out still counts towards its group's length. A group with no finite point adds
    // nothing, and the band runs straight on to the next one.
    if (std::isfinite(p.Min) && std::isfinite(p.Max)) {
      if (!open) {
        merged = p;
        open = true;
      } else {
        merged.Last = p.Last;
        merged.Min = std::min(merged.Min, p.Min);
        merged.Max = std::max(merged.Max, p.Max);
      }
    }
    // The second condition closes the last group, which may be shorter than the others.
    if (open && ((i + 1) % group == 0 || i + 1 == Data.size())) {
      const double tick = (static_cast<double>(merged.First) + merged.Last) / 2;
      upper.append({tick, merged.Max});
      lower.append({tick, merged.Min});
      open = false;
    }
  }
  Upper->replace(upper);
  Lower->replace(lower);
  FitAxes();
}

void TSeriesChart::SetMarkers(std::vector<TChartMarker> markers) {
  // Of very many, the latest; the tooltip says how many are not marked.
  const std::size_t dropped = markers.size() > kMostMarkers ? markers.size() - kMostMarkers : 0;
  markers.erase(markers.begin(), markers.begin() + static_cast<std::ptrdiff_t>(dropped));
  if (dropped != Dropped) {
    Dropped = dropped;
    DefaultTip = HelpTip();
    if (dropped > 0)
      DefaultTip +=
          QStringLiteral(" %1 earlier changes of the parameters are not marked.").arg(dropped);
    setToolTip(Tip(DefaultTip));
  }
  if (markers == Marks) return;
  Marks = std::move(markers);
  while (MarkItems.size() < Marks.size()) {
    auto* line = new QGraphicsLineItem(Plot());
    line->setPen(QPen(palette().color(QPalette::Text), 1, Qt::DashLine));
    line->setZValue(10);
    // A label stands on a pale ground, to be read over the lines it crosses.
    auto* ground = new QGraphicsRectItem(Plot());
    QColor pale = palette().color(QPalette::Base);
    pale.setAlpha(200);
    ground->setBrush(pale);
    ground->setPen(Qt::NoPen);
    ground->setZValue(11);
    auto* text = new QGraphicsSimpleTextItem(ground);
    text->setFont(SmallFont(0.8));
    text->setBrush(palette().color(QPalette::Text));
    MarkItems.push_back({line, ground, text});
  }
  for (std::size_t i = 0; i < MarkItems.size(); ++i) {
    const bool used = i < Marks.size();
    if (used) {
      MarkItems[i].Text->setText(Marks[i].Label);
    } else {
      MarkItems[i].Line->hide();
      MarkItems[i].Ground->hide();
    }
  }
  PlaceMarkers();
}

void TSeriesChart::ResetZoom() {
  Zoomed = false;
  FitAxes();
}

void TSeriesChart::ZoomTicks(double factor, double atX) {
  const QRectF area = Plot()->plotArea();
  if (area.isEmpty()) return;
  const double first = Ticks->min();
  const double last = Ticks->max();
  const double at = first + (atX - area.left()) / area.width() * (last - first);
  const double span = std::max((last - first) * factor, 2.0);
  if (span >= AllLast - AllFirst) return ResetZoom();
  const double from = at - (at - first) * span / (last - first);
  Zoomed = true;
  ShowTicks(from, from + span);
}

void TSeriesChart::PanTicks(double pixels) {
  const QRectF area = Plot()->plotArea();
  if (area.isEmpty() || !Zoomed) return;
  const double shift = pixels / area.width() * (Ticks->max() - Ticks->min());
  ShowTicks(Ticks->min() - shift, Ticks->max() - shift);
}

int TSeriesChart::StepsFor(double pixels, double each) {
  return std::clamp(static_cast<int>(pixels / each), 1, 6);
}

void TSeriesChart::ShowTicks(double from, double to) {
  // Within the ticks there are: a span moved past an end is moved back.
  const double span = std::min(to - from, AllLast - AllFirst);
  from = std::clamp(from, AllFirst, AllLast - span);
  const TNiceScale scale = NiceScale(from, from + span, StepsFor(width() - 70, 60));
  SetScale(*Ticks, from, from + span, std::max(scale.Step, 1.0), 0);
  PlaceMarkers();
}

void TSeriesChart::resizeEvent(QResizeEvent* event) {
  TChartView::resizeEvent(event);
  // Another size numbers the axes at other steps.
  if (Zoomed) {
    ShowTicks(Ticks->min(), Ticks->max());
  } else {
    FitAxes();
  }
}

void TSeriesChart::wheelEvent(QWheelEvent* event) {
  // Up zooms in on the ticks under the pointer, down out.
  const double notches = event->angleDelta().y() / 120.0;
  // A notch up scales the span by 0.8 and one down by 1.25, so the two cancel out; part notches
  // from fine wheels scale in proportion.
  if (notches != 0) ZoomTicks(std::pow(0.8, notches), event->position().x());
  event->accept();
}

void TSeriesChart::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    Dragged = event->position().x();
    setCursor(Qt::ClosedHandCursor);
  }
  event->accept();
}

void TSeriesChart::mouseMoveEvent(QMouseEvent* event) {
  if (Dragged) {
    PanTicks(event->position().x() - *Dragged);
    // Each move pans by the distance since the last one, so the start has to advance or the shifts
    // would add up.
    Dragged = event->position().x();
  } else {
    ShowMarkerAt(event->position());
  }
  event->accept();
}

void TSeriesChart::mouseReleaseEvent(QMouseEvent* event) {
  Dragged.reset();
  unsetCursor();
  event->accept();
}

void TSeriesChart::mouseDoubleClickEvent(QMouseEvent* event) {
  ResetZoom();
  event->accept();
}

void TSeriesChart::ShowMarkerAt(QPointF at) {
  // A marker's label under the pointer, also where there was no room for it.
  const QRectF area = Plot()->plotArea();
  QStringList near;
  for (std::size_t i = 0; i < Marks.size() && i < MarkItems.size(); ++i) {
    if (!MarkItems[i].Line->isVisible()) continue;
    if (std::abs(MarkItems[i].Line->line().x1() - at.x()) <= 4 && area.contains(at))
      near << QStringLiteral("tick %1: %2").arg(Marks[i].Tick).arg(Marks[i].Label);
  }
  const QString tip = Tip(near.isEmpty() ? DefaultTip : near.join(QStringLiteral("; ")));
  if (toolTip() != tip) setToolTip(tip);
}

// Counts lines, so a mark whose label found no room is included.
int TSeriesChart::VisibleMarkers() const {
  return static_cast<int>(std::count_if(MarkItems.begin(), MarkItems.end(),
                                        [](const TMarkItem& m) { return m.Line->isVisible(); }));
}

void TSeriesChart::FitAxes() {
  double first = 0.0;
  double last = 1.0;
  if (!Data.empty()) {
    first = Data.front().First;
    last = std::max<double>(Data.back().Last, first + 1);
  }
  double low = 0.0;
  double high = 1.0;
  bool any = false;
  for (const TSeriesPoint& p : Data) {
    if (!std::isfinite(p.Min) || !std::isfinite(p.Max)) continue;
    low = any ? std::min(low, p.Min) : p.Min;
    high = any ? std::max(high, p.Max) : p.Max;
    any = true;
  }
  if (Floor) low = std::min(low, *Floor);
  if (Ceiling) high = std::max(high, *Ceiling);

  // The time axis ends at the next half step past the last tick, so that it
  // stays put for a while as the run goes on.
  // As many numbers on an axis as the view has room for (its width, less
  // the value axis's numbers and title).
  const TNiceScale ticks = NiceScale(first, last, StepsFor(width() - 70, 60));
  const double step = std::max(ticks.Step, 1.0);
  const double half = std::max(std::floor(step / 2), 1.0);
  AllFirst = first;
  AllLast = std::max(std::ceil(last / half) * half, first + 1);
  if (!Zoomed) SetScale(*Ticks, AllFirst, AllLast, step, 0);
  TNiceScale values = NiceScale(low, high, std::min(StepsFor(height() - 80, 30), 4));
  // The bounds are the axis's ends where the values stay within them.
  if (Floor && low >= *Floor) values.Low = std::max(values.Low, *Floor);
  if (Ceiling && high <= *Ceiling) values.High = std::min(values.High, *Ceiling);
  // A line on an end of the axis would hide in the plot's frame (a share of
  // 1, ten markets all along): some room beyond the values that reach an end.
  if (any) {
    const double room = (values.High - values.Low) * kHeadroom;
    if (high >= values.High) values.High += room;
    if (low <= values.Low) values.Low -= room;
  }
  if (!Zoomed) SetScale(*Values, values.Low, values.High, values.Step, values.Decimals);
  PlaceMarkers();
}

void TSeriesChart::PlaceMarkers() {
  const QRectF area = Plot()->plotArea();
  const double first = Ticks->min();
  const double last = Ticks->max();
  std::vector<std::optional<double>> lines(Marks.size());
  for (std::size_t i = 0; i < Marks.size(); ++i) {
    const TMarkItem& item = MarkItems[i];
    const double tick = Marks[i].Tick;
    item.Ground->hide();
    if (tick < first || tick > last || area.isEmpty() || last <= first) {
      item.Line->hide();
      continue;
    }
    const double x = area.left() + (tick - first) / (last - first) * area.width();
    item.Line->setLine(x, area.top(), x, area.bottom());
    item.Line->show();
    lines[i] = x;
  }
  // Labels go on the first of a few rows at the plot's top where they fit
  // beside their own line (right of it, else left), within the plot and
  // over no label placed before, on a pale ground over the lines they
  // cross; the latest marks first. Where none has room, only the line shows
  // (its label is its tooltip).
  const QFontMetricsF metrics(SmallFont(0.8));
  const double high = metrics.height();
  const int rows = std::clamp(static_cast<int>(area.height() * 0.4 / high), 1, 4);
  std::vector<std::vector<std::pair<double, double>>> taken(static_cast<std::size_t>(rows));
  const auto clear = [&](double from, double to, std::size_t row) {
    if (from < area.left() + 1 || to > area.right() - 1) return false;
    for (const auto& [a, b] : taken[row])
      if (from < b + 4 && to > a - 4) return false;
    return true;
  };
  for (std::size_t i = Marks.size(); i-- > 0;) {
    if (!lines[i]) continue;
    const TMarkItem& item = MarkItems[i];
    const double wide = metrics.horizontalAdvance(Marks[i].Label) + 2;
    const double x = *lines[i];
    for (std::size_t row = 0; row < taken.size(); ++row) {
      std::optional<double> from;
      if (clear(x + 3, x + 3 + wide, row)) {
        from = x + 3;
      } else if (clear(x - 3 - wide, x - 3, row)) {
        from = x - 3 - wide;
      }
      if (!from) continue;
      item.Ground->setRect(0, 0, wide, high);
      item.Text->setPos(1, 0);
      item.Ground->setPos(*from, area.top() + 1 + static_cast<double>(row) * high);
      item.Ground->show();
      taken[row].emplace_back(*from, *from + wide);
      break;
    }
  }
}

std::vector<std::optional<double>> TSeriesChart::MarkerLines() const {
  std::vector<std::optional<double>> lines;
  for (std::size_t i = 0; i < Marks.size(); ++i)
    lines.push_back(MarkItems[i].Line->isVisible()
                        ? std::optional<double>(MarkItems[i].Line->line().x1())
                        : std::nullopt);
  return lines;
}

std::vector<std::optional<QRectF>> TSeriesChart::MarkerLabels() const {
  std::vector<std::optional<QRectF>> labels;
  for (std::size_t i = 0; i < Marks.size(); ++i)
    labels.push_back(MarkItems[i].Ground->isVisible()
                         ? std::optional<QRectF>(MarkItems[i].Ground->sceneBoundingRect())
                         : std::nullopt);
  return labels;
}
