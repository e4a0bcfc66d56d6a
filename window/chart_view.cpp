#include "chart_view.h"

#include <QChart>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QLegend>
#include <algorithm>

#include "text.h"

QLocale ChartLocale() {
  // With a separator of ',' on a system that uses '.', the German locale writes 0.5 as 0,5; for a
  // mismatch with another separator the C locale is taken.
  QLocale locale = QLocale::system();
  // The form's labels decide the separator; the system locale only where it
  // agrees with them.
  if (locale.decimalPoint() != QString(QLatin1Char(platform::DecimalSeparator())))
    locale = platform::DecimalSeparator() == ',' ? QLocale(QLocale::German, QLocale::Germany)
                                                 : QLocale::c();
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  return locale;
}

TChartView::TChartView(const QString& title, QWidget* parent)
    : QChartView(parent), Chart(new QChart) {
  setChart(Chart);
  setRenderHint(QPainter::Antialiasing);
  Chart->setLocalizeNumbers(true);
  Chart->setLocale(ChartLocale());
  Chart->legend()->hide();
  Chart->setMargins(QMargins(2, 2, 2, 2));
  Chart->setBackgroundRoundness(0);
  // Bold until the view has a size to fit it to.
  FullTitle = title;
  QFont heading = font();
  heading.setBold(true);
  Chart->setTitleFont(heading);
  Chart->setTitle(title);
}

void TChartView::resizeEvent(QResizeEvent* event) {
  QChartView::resizeEvent(event);
  FitTitle();
}

QString TChartView::ShownTitle() const { return Chart->title(); }

void TChartView::FitTitle() {
  // Bold at the view's size where it fits; else a little smaller; else on
  // two lines, broken at the space nearest its middle.
  QFont heading = font();
  heading.setBold(true);
  const int room = std::max(width() - 8, 40);
  QString shown = FullTitle;
  if (QFontMetrics(heading).horizontalAdvance(FullTitle) > room) {
    heading.setPointSizeF(heading.pointSizeF() * 0.85);
    if (QFontMetrics(heading).horizontalAdvance(FullTitle) > room) {
      const qsizetype middle = FullTitle.size() / 2;
      qsizetype cut = -1;
      for (qsizetype d = 0; d <= middle && cut < 0; ++d) {
        if (middle + d < FullTitle.size() && FullTitle[middle + d] == QLatin1Char(' '))
          cut = middle + d;
        else if (middle - d >= 0 && FullTitle[middle - d] == QLatin1Char(' '))
          cut = middle - d;
      }
      if (cut > 0)
        shown = FullTitle.left(cut).toHtmlEscaped() + QStringLiteral("<br>") +
                FullTitle.mid(cut + 1).toHtmlEscaped();
    }
  }
  if (Chart->titleFont() != heading) Chart->setTitleFont(heading);
  if (Chart->title() != shown) Chart->setTitle(shown);
}

void TChartView::paintEvent(QPaintEvent* event) {
  QElapsedTimer clock;
  clock.start();
  QChartView::paintEvent(event);
  // The sum only grows: the difference of two PaintNs() readings is the cost of the paints between
  // them.
  Painting += clock.nsecsElapsed();
}

QFont TChartView::SmallFont(double factor) const {
  QFont small = font();
  small.setPointSizeF(font().pointSizeF() * factor);
  return small;
}
