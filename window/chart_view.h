#pragma once

#include <QChartView>
#include <QLocale>
#include <QString>
#include <QtGlobal>

class QChart;

/// The locale the charts write numbers in: the user's, with the decimal
/// separator the form's labels use, and no group separators (tick 10000, not
/// 10.000).
QLocale ChartLocale();

/// A view of one chart as the window shows charts: a bold title that fits
/// the view's width (smaller, or on two lines, where the view is narrow), no
/// legend, narrow margins, numbers in ChartLocale(), and a count of the time
/// spent painting it, so that whoever redraws it can keep that time small.
class TChartView : public QChartView {
 public:
  TChartView(const QString& title, QWidget* parent);

  /// The chart shown.
  QChart* Plot() const { return Chart; }
  /// Nanoseconds spent painting the view so far.
  qint64 PaintNs() const { return Painting; }
  /// The title as given, and as shown at the view's width.
  QString Title() const { return FullTitle; }
  QString ShownTitle() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  /// The font for axis titles and labels: a little smaller than the view's.
  QFont SmallFont(double factor = 0.85) const;

 private:
  void FitTitle();

  QChart* Chart;
  QString FullTitle;
  qint64 Painting = 0;
};
