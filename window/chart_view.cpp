/*
 * Gives a chart its look and number format, and adds up the time its paint events take.
 */
#include "chart_view.h"

#include <QChart>
#include <QElapsedTimer>
#include <QLegend>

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
  // Without this the axis labels would ignore the locale set next.
  Chart->setLocalizeNumbers(true);
  Chart->setLocale(ChartLocale());
  Chart->legend()->hide();
  Chart->setMargins(QMargins(2, 2, 2, 2));
  Chart->setBackgroundRoundness(0);
  Chart->setTitle(title);
  QFont heading = font();
  heading.setBold(true);
  Chart->setTitleFont(heading);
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
