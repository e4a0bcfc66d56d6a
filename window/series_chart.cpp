#include "series_chart.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "text.h"

namespace {

/// Six significant digits, with the user's decimal separator like the form's labels.
QString Number(double value) {
  return QString::number(value, 'g', 6)
      .replace(QLatin1Char('.'), QLatin1Char(platform::DecimalSeparator()));
}

}  // namespace

TSeriesChart::TSeriesChart(const QString& title, QColor color, QWidget* parent)
    : QWidget(parent), Title(title), Color(color) {
  setMinimumSize(160, 80);
}

void TSeriesChart::SetPoints(std::vector<TSeriesPoint> points) {
  Data = std::move(points);
  update();
}

void TSeriesChart::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Base));
  const QFontMetrics metrics(font());
  const int line = metrics.height();
  painter.setPen(palette().color(QPalette::Text));
  painter.drawText(QRect(4, 2, width() - 8, line), Qt::AlignLeft, Title);
  const QRect plot(4, line + 4, width() - 8, height() - 2 * line - 10);
  painter.setPen(palette().color(QPalette::Mid));
  painter.drawRect(plot.adjusted(0, 0, -1, -1));
  if (Data.empty() || plot.width() < 4 || plot.height() < 4) return;

  double low = Data.front().Min;
  double high = Data.front().Max;
  for (const TSeriesPoint& p : Data) {
    low = std::min(low, p.Min);
    high = std::max(high, p.Max);
  }
  if (!std::isfinite(low) || !std::isfinite(high)) return;
  const double first = Data.front().First;
  const double last = Data.back().Last;
  const double ticks = std::max(last - first, 1.0);
  const double range = high > low ? high - low : 1.0;
  const auto x = [&](double tick) {
    return plot.left() + 1 + (tick - first) / ticks * (plot.width() - 3);
  };
  const auto y = [&](double value) {
    const double mid = high > low ? (value - low) / range : 0.5;
    return plot.bottom() - 1 - mid * (plot.height() - 3);
  };

  // The band from each point's least to its greatest value.
  QPainterPath band;
  for (std::size_t i = 0; i < Data.size(); ++i) {
    const QPointF top(x(Data[i].First), y(Data[i].Max));
    i == 0 ? band.moveTo(top) : band.lineTo(top);
    if (Data[i].Last != Data[i].First) band.lineTo(x(Data[i].Last), y(Data[i].Max));
  }
  for (std::size_t i = Data.size(); i-- > 0;) {
    if (Data[i].Last != Data[i].First) band.lineTo(x(Data[i].Last), y(Data[i].Min));
    band.lineTo(x(Data[i].First), y(Data[i].Min));
  }
  band.closeSubpath();
  painter.setRenderHint(QPainter::Antialiasing);
  QColor fill = Color;
  fill.setAlpha(90);
  painter.setBrush(fill);
  painter.setPen(QPen(Color, 1.2));
  painter.drawPath(band);

  painter.setPen(palette().color(QPalette::Text));
  const QRect axis(4, plot.bottom() + 2, width() - 8, line);
  painter.drawText(axis, Qt::AlignLeft, QStringLiteral("tick %1").arg(Data.front().First));
  painter.drawText(axis, Qt::AlignRight, QStringLiteral("tick %1").arg(Data.back().Last));
  painter.drawText(QRect(4, 2, width() - 8, line), Qt::AlignRight,
                   high > low ? Number(low) + QStringLiteral(" – ") + Number(high) : Number(high));
}
