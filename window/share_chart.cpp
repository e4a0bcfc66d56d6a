#include "share_chart.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QCursor>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QStackedBarSeries>
#include <QToolTip>
#include <QValueAxis>
#include <algorithm>

#include "lesson.h"
#include "series_chart.h"

TShareChart::TShareChart(QWidget* parent)
    : TChartView(TLesson::Get().ChartText(QStringLiteral("shares")), parent),
      Series(new QStackedBarSeries),
      Markets(new QBarCategoryAxis),
      Shares(new QValueAxis) {
  setMinimumSize(minimumSizeHint());
  const QFont small = SmallFont();

  Series->setBarWidth(0.8);
  for (int i = 0; i < kBars; ++i) {
    auto* set = new QBarSet(QString());
    set->setBorderColor(Qt::transparent);
    Series->append(set);
    Sets.push_back(set);
  }
  Plot()->addSeries(Series);
  Markets->setTitleText(QStringLiteral("market"));
  Markets->setTitleFont(small);
  Markets->setLabelsFont(small);
  Shares->setTitleText(QStringLiteral("share"));
  Shares->setTitleFont(small);
  Shares->setLabelsFont(small);
  Shares->setTickType(QValueAxis::TicksDynamic);
  Shares->setTickAnchor(0.0);
  Plot()->addAxis(Markets, Qt::AlignBottom);
  Plot()->addAxis(Shares, Qt::AlignLeft);
  Series->attachAxis(Markets);
  Series->attachAxis(Shares);
  setMouseTracking(true);
  connect(Plot(), &QChart::plotAreaChanged, this, [this] { FitLabels(Markets->categories()); });
  SetBars({});
}

void TShareChart::FitLabels(const QStringList& labels) {
  // Names that do not fit under their bars stand upright, never cut.
  const QFontMetrics metrics(Markets->labelsFont());
  int widest = 0;
  for (const QString& label : labels) widest = std::max(widest, metrics.horizontalAdvance(label));
  const qsizetype bars = std::max<qsizetype>(labels.size(), 1);
  const double room = Plot()->plotArea().width() / static_cast<double>(bars);
  // Before the chart is laid out there is no room to go by.
  const int angle = room > 0 && widest + 4 > room ? -90 : 0;
  if (Markets->labelsAngle() != angle) Markets->setLabelsAngle(angle);
}

void TShareChart::SetBars(std::vector<TShareBar> bars) {
  bars.resize(std::min<std::size_t>(bars.size(), kBars));
  if (bars == Shown && !Markets->categories().isEmpty()) return;
  const auto count = static_cast<qsizetype>(bars.size());
  // Bar i is set i's only value that is not 0: when the number of bars stays,
  // only the changed bars are touched.
  const bool sameCount = count == static_cast<qsizetype>(Shown.size());
  for (std::size_t i = 0; i < Sets.size(); ++i) {
    QBarSet& set = *Sets[i];
    if (!sameCount) {
      set.remove(0, set.count());
      for (qsizetype k = 0; k < count; ++k) set.append(0.0);
    }
    if (i >= bars.size()) continue;
    if (!sameCount || Shown[i].Share != bars[i].Share)
      set.replace(static_cast<qsizetype>(i), bars[i].Share);
    if (set.color() != bars[i].Color) set.setColor(bars[i].Color);
  }
  QStringList labels;
  for (const TShareBar& bar : bars) labels << bar.Label;
  // Without bars, one blank category: the axis ignores an empty name, and
  // would go on showing the last bars' names.
  if (labels.isEmpty()) labels << QStringLiteral(" ");
  if (labels != Markets->categories()) {
    FitLabels(labels);
    Markets->setCategories(labels);
  }

  double largest = 0.0;
  for (const TShareBar& bar : bars) largest = std::max(largest, bar.Share);
  const TNiceScale scale = NiceScale(0.0, std::max(largest, 0.01), 4);
  SetScale(*Shares, 0.0, std::min(scale.High, 1.0), scale.Step, scale.Decimals);
  Shown = std::move(bars);
}

bool TShareChart::LabelsUpright() const { return Markets->labelsAngle() != 0; }

QString TShareChart::TipAt(QPointF at) const {
  // The bars share the plot's width evenly, one category each; the pointer
  // anywhere in a bar's column, however narrow the bar, tells its share.
  const QRectF area = Plot()->plotArea();
  if (Shown.empty() || !area.contains(at)) return {};
  const double column = area.width() / static_cast<double>(Shown.size());
  const auto index =
      std::min(static_cast<std::size_t>((at.x() - area.left()) / column), Shown.size() - 1);
  const TShareBar& bar = Shown[index];
  const QString share = ChartLocale().toString(bar.Share * 100, 'g', 4) + QStringLiteral(" %");
  return bar.Label == QStringLiteral("others")
             ? QStringLiteral("the other markets: %1 of the cells").arg(share)
             : QStringLiteral("market %1: %2 of the cells").arg(bar.Label, share);
}

void TShareChart::mouseMoveEvent(QMouseEvent* event) {
  const QString tip = TipAt(event->position());
  if (tip.isEmpty()) {
    QToolTip::hideText();
  } else {
    QToolTip::showText(event->globalPosition().toPoint(), tip, this);
  }
  TChartView::mouseMoveEvent(event);
}
