// The Plots panel: the market structure over the run.

#include <QRegularExpression>
#include <QValueAxis>
#include <QWheelEvent>

#include "lab_fixture.h"
#include "lesson.h"
#include "measures.h"

namespace {

// --- Plots ------------------------------------------------------------------------

TEST_F(LabTest, PlotsDrawOnlyWhileSeenAndAtMost30TimesASecond) {
  Open({"--plots"});
  TPlotsPanel& plots = Lab().Plots();
  ASSERT_TRUE(Lab().PlotsDock()->isVisible());
  EXPECT_TRUE(Lab().SavePlotAction()->isEnabled());
  ASSERT_TRUE(TicksPast(20));
  QElapsedTimer clock;
  clock.start();
  // Both counters are read after the run is under way, and the checks below use their differences,
  // so what was drawn or ticked during opening does not count.
  const std::uint64_t frames = plots.Redraws();
  const std::uint32_t ticks = Plate().World().StepCount();
  RunFor(1000);
  const std::uint64_t drawn = plots.Redraws() - frames;
  EXPECT_GT(drawn, 0u);
  // The bound is taken from the time that really passed, since RunFor may overrun its 1000 ms. At
  // 30 frames a second, 1000 ms allow 1000 * 30 / 1000 + 2 = 32 redraws, the 2 being slack for
  // frames at either end.
  EXPECT_LE(drawn,
            static_cast<std::uint64_t>(clock.elapsed() * TPlotsPanel::kFramesPerSecond / 1000 + 2));
  EXPECT_GT(Plate().World().StepCount() - ticks, 10 * drawn);  // frames, not ticks, set the pace

  // Hidden, the plots keep recording but draw nothing.
  QTest::keyClick(&Lab().Main(), Qt::Key_P, Qt::ControlModifier);  // View > Plots
  ASSERT_FALSE(Lab().PlotsDock()->isVisible());
  EXPECT_FALSE(Lab().SavePlotAction()->isEnabled());
  // The count is taken after the panel is hidden. Fifty more ticks and another 100 ms would give a
  // visible panel time to draw again, so an unchanged count shows that drawing has stopped.
  const std::uint64_t hidden = plots.Redraws();
  ASSERT_TRUE(TicksPast(Plate().World().StepCount() + 50));
  RunFor(100);
  EXPECT_EQ(plots.Redraws(), hidden);
  // Ticks are numbered from 0, so the latest one is StepCount() - 1. The newest point must already
  // reach it, although nothing was drawn since the panel was hidden.
  EXPECT_EQ(plots.History().Series().At(plots.History().Series().Size() - 1).Last,
            Plate().World().StepCount() - 1);
}

TEST_F(LabTest, PlotsHoldTheBatchRunnersSummaryRowsAndANewSetupClearsThem) {
  Open({"--stopped", "--plots", "--markets", "12", "--cell-size", "5", "--seed", "77", "--scale",
        "1.1", "--travel-rate", "0.1", "--prod-cost", "50"});
  constexpr int kTicks = 30;
  for (int t = 0; t < kTicks; ++t) Lab().Step();
  TPlotsPanel& plots = Lab().Plots();
  plots.Refresh();

  // Each point is one tick: its values are the summary row of that tick.
  const TBoundedSeries& series = plots.History().Series();
  ASSERT_EQ(series.Size(), static_cast<std::size_t>(kTicks));
  std::string held = TicksHeader("", true);
  for (std::size_t i = 0; i < series.Size(); ++i) {
    TTickSummary summary;
    for (const TMeasureShape& shape : kMeasureShapes)
      shape.Set(summary, series.At(i, static_cast<std::size_t>(shape.Measure)).Max);
    summary.TotalCells = 1;
    AppendSummaryRow(held, "", series.At(i).First, summary);
  }
  QProcess batch;
  batch.start(
      QStringLiteral(TOMVELAR_BATCH_EXE),
      {"--markets", "12", "--cell-size", "5", "--seed", "77", "--scale", "1.1", "--travel-rate",
       "0.1", "--prod-cost", "50", "--ticks", QString::number(kTicks), "--summary"});
  ASSERT_TRUE(batch.waitForFinished(60000));
  ASSERT_EQ(batch.exitCode(), 0) << batch.readAllStandardError().toStdString();
  EXPECT_EQ(held, batch.readAllStandardOutput().toStdString());

  // The charts show what the history holds; the bars are the shares now.
  for (const TStructureStat stat : kStructureStats) {
    const std::vector<TSeriesPoint> shown = plots.Chart(stat)->Points();
    ASSERT_EQ(shown.size(), series.Size());
    EXPECT_EQ(shown.back().Max, series.At(series.Size() - 1, static_cast<std::size_t>(stat)).Max);
  }
  std::vector<TMarketRow> rows;
  MarketRowsOf(Plate().World(), rows);
  const TTickSummary now = Summarize(rows);
  const std::vector<TShareBar>& bars = plots.Shares()->Bars();
  ASSERT_EQ(bars.size(), static_cast<std::size_t>(now.ActiveMarkets));
  EXPECT_EQ(bars.front().Share, now.LargestShare);
  double total = 0;
  for (std::size_t i = 0; i < bars.size(); ++i) {
    const int k = bars[i].Label.toInt();
    const platform::TColor colour = Plate().World().Markets()[k].FillColor;
    EXPECT_EQ(bars[i].Color, QColor(platform::GetRValue(colour), platform::GetGValue(colour),
                                    platform::GetBValue(colour)));
    EXPECT_EQ(bars[i].Share, rows[static_cast<std::size_t>(k)].Cells / double(now.TotalCells));
    if (i > 0) {
      EXPECT_LE(bars[i].Share, bars[i - 1].Share);
    }
    total += bars[i].Share;
  }
  EXPECT_NEAR(total, 1.0, 1e-12);

  QTest::keyClick(&Widget<QLineEdit>(Plate().Edit_anzAg), Qt::Key_Return);  // new Setup
  plots.Refresh();
  EXPECT_TRUE(plots.History().Series().Empty());
  for (const TStructureStat stat : kStructureStats)
    EXPECT_TRUE(plots.Chart(stat)->Points().empty());
  EXPECT_TRUE(plots.Shares()->Bars().empty());
  // Nothing of the last run's bars is left: the chart looks as a new one.
  RunFor(20);  // the window laid out
  TShareChart fresh(plots.Shares()->parentWidget());
  fresh.resize(plots.Shares()->size());
  EXPECT_TRUE(plots.Shares()->grab().toImage() == fresh.grab().toImage());
}

TEST_F(LabTest, ManyMarketsShareTheLastBarAsOthers) {
  Open({"--stopped", "--plots", "--markets", "60", "--scale", "0.98"});
  Lab().Step();
  Lab().Plots().Refresh();
  const std::vector<TShareBar>& bars = Lab().Plots().Shares()->Bars();
  // The 60 markets must leave at least kBars of them active, or there would be nothing to gather
  // into the last bar.
  ASSERT_EQ(bars.size(), static_cast<std::size_t>(TShareChart::kBars));
  EXPECT_EQ(bars.back().Label, "others");
  double total = 0;
  for (const TShareBar& bar : bars) total += bar.Share;
  EXPECT_NEAR(total, 1.0, 1e-12);
}

TEST_F(LabTest, ParameterChangesAreMarkedOnEveryPlotAtTheTickThatUsesThem) {
  // Set before the window opens; the comma is expected both in the marker texts and on the chart's
  // axes.
  platform::SetDecimalSeparator(',');  // as under de_DE
  Open({"--stopped", "--plots"});
  for (int t = 0; t < 3; ++t) Lab().Step();
  // Both moves fall between two ticks, so they make one marker with the later value: position 150
  // is scale 1.05.
  Widget<QScrollBar>(Plate().SB_Skalen).setValue(200);
  Widget<QScrollBar>(Plate().SB_Skalen).setValue(150);  // the tick uses the last
  Lab().Step();
  QTest::keyClick(&Widget<QScrollBar>(Plate().SB_FahrtKost), Qt::Key_Right);
  Lab().Step();
  // The cost is back at its starting value when the next tick runs, so neither move leaves a
  // marker.
  Widget<QScrollBar>(Plate().SB_ProdKost).setValue(120);
  Widget<QScrollBar>(Plate().SB_ProdKost).setValue(100);  // back: no change
  for (int t = 0; t < 5; ++t) Lab().Step();
  Lab().Plots().Refresh();

  // The first three steps are ticks 0 to 2, so the new scale is first used by tick 3 and the new
  // travel rate by tick 4. One key press raises that rate from 0.05 to 0.052.
  const std::vector<TChartMarker> expected = {{3, "scale 1,05"}, {4, "travel rate 0,052"}};
  for (const TStructureStat stat : kStructureStats) {
    const TSeriesChart& chart = *Lab().Plots().Chart(stat);
    EXPECT_EQ(chart.Markers(), expected);
    EXPECT_EQ(chart.VisibleMarkers(), 2);
    EXPECT_EQ(chart.Plot()->locale().decimalPoint(), ",");
  }
  ASSERT_EQ(Lab().Journal().Changes().size(), 2u);
  EXPECT_EQ(Lab().Journal().Changes()[1].Value, 0.052);

  Plate().B_setup.Click();  // a new run has no changes yet
  Lab().Plots().Refresh();
  EXPECT_TRUE(Lab().Plots().Chart(TStructureStat::Hhi)->Markers().empty());
}

TEST_F(LabTest, SavedPlotIsThePanelAsShown) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  Open({"--stopped", "--plots"});
  for (int t = 0; t < 5; ++t) Lab().Step();
  ASSERT_TRUE(Lab().SavePlotAs(dir.filePath("plots.png")));
  const QImage saved(dir.filePath("plots.png"));
  ASSERT_FALSE(saved.isNull());
  EXPECT_EQ(saved.size(), Lab().PlotsDock()->widget()->size() * saved.devicePixelRatio());
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);

  // As SVG, with a caption that says which run it shows.
  Plate().SB_Skalen.SetPosition(150);
  Lab().Step();
  ASSERT_TRUE(Lab().SavePlotAs(dir.filePath("plots.svg")));
  QFile svg(dir.filePath("plots.svg"));
  ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
  const QString drawing = QString::fromUtf8(svg.readAll());
  EXPECT_TRUE(drawing.contains(QStringLiteral("<svg")));
  // The caption: each setting with its value, the changes and the ticks.
  const QRegularExpressionMatch caption =
      QRegularExpression(QStringLiteral("<desc>Tomvelar: ([^;<]*); ([^<]*)</desc>")).match(drawing);
  ASSERT_TRUE(caption.hasMatch()) << drawing.left(2000).toStdString();
  const QStringList settings = caption.captured(1).split(QStringLiteral(", "));
  for (const char* setting : {"markets 10", "cell size 6", "seed 0", "width 404", "height 404",
                              "scale 1", "travel rate 0.05", "product cost 100"})
    EXPECT_TRUE(settings.contains(QString::fromUtf8(setting))) << setting;
  EXPECT_EQ(caption.captured(2).toStdString(), "1 change of the parameters; ticks 0 to 6.");
  // Every font named ends with a family every reader has.
  const QRegularExpression family(QStringLiteral("font-family=\"([^\"]*)\""));
  int families = 0;
  for (auto m = family.globalMatch(drawing); m.hasNext(); ++families)
    EXPECT_TRUE(m.next().captured(1).endsWith(QStringLiteral(", sans-serif")));
  EXPECT_GT(families, 0);

  const QString nowhere = dir.filePath("no/such/dir/plots.png");
  EXPECT_FALSE(Lab().SavePlotAs(nowhere));
  ASSERT_NE(ShownBox(), nullptr);
  EXPECT_TRUE(ShownBox()->text().contains(nowhere));
}

}  // namespace

namespace {

// A constant series stays clear of the frame; the wheel zooms on the ticks,
// a drag moves along them, and a double click shows every tick again, while
// the run goes on.
TEST_F(LabTest, PlotsKeepRoomAboveAndZoomAndPanWithTheMouse) {
  Open({"--stopped", "--plots", "--markets", "1"});  // one market: share 1, one market all along
  for (int t = 0; t < 40; ++t) Lab().Step();
  Lab().Plots().Refresh();
  TSeriesChart& share = *Lab().Plots().Chart(TStructureStat::LargestShare);
  TSeriesChart& markets = *Lab().Plots().Chart(TStructureStat::ActiveMarkets);
  EXPECT_GT(share.ValueAxis()->max(), 1.0);
  EXPECT_GT(markets.ValueAxis()->max(), 1.0);

  const double first = share.TickAxis()->min();
  const double last = share.TickAxis()->max();
  const QRectF area = share.Plot()->plotArea();
  const QPointF middle = area.center();
  QWheelEvent in(middle, share.mapToGlobal(middle), QPoint(), QPoint(0, 240), Qt::NoButton,
                 Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(share.viewport(), &in);
  ASSERT_TRUE(share.IsZoomed());
  const double zoomedFirst = share.TickAxis()->min();
  const double zoomedLast = share.TickAxis()->max();
  EXPECT_LT(zoomedLast - zoomedFirst, (last - first) * 0.7);
  for (int t = 0; t < 20; ++t) Lab().Step();
  Lab().Plots().Refresh();
  EXPECT_EQ(share.TickAxis()->min(), zoomedFirst);  // stays where the user put it

  share.PanTicks(area.width() / 4);
  EXPECT_LT(share.TickAxis()->min(), zoomedFirst);
  // Never past the ticks there are, and numbered still at more than one tick.
  share.PanTicks(area.width() * 10);
  EXPECT_EQ(share.TickAxis()->min(), 0.0);
  share.ZoomTicks(0.01, area.center().x());
  EXPECT_GE(share.TickAxis()->max() - share.TickAxis()->min(), 2.0);
  EXPECT_LE(share.TickAxis()->tickInterval(), share.TickAxis()->max() - share.TickAxis()->min());
  QMouseEvent twice(QEvent::MouseButtonDblClick, middle, share.mapToGlobal(middle), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(share.viewport(), &twice);
  EXPECT_FALSE(share.IsZoomed());
  EXPECT_EQ(share.TickAxis()->min(), 0.0);
  EXPECT_GE(share.TickAxis()->max(), 60.0);
}

}  // namespace

namespace {

// Market names that do not fit under their bars stand upright rather than
// being cut short.
TEST(ShareChartTest, NamesThatDoNotFitStandUpright) {
  TShareChart chart;
  chart.resize(300, 200);
  chart.show();
  std::vector<TShareBar> many;
  for (int i = 0; i < TShareChart::kBars; ++i)
    many.push_back({QString::number(60000 + i), 1.0 / TShareChart::kBars, QColor(Qt::red)});
  // Five-digit names on kBars bars have to share 300 pixels, too little for them to lie side by
  // side.
  chart.SetBars(many);
  RunFor(20);
  EXPECT_TRUE(chart.LabelsUpright());
  // The same chart gets two short names, which shows that the direction is decided anew for new
  // bars and does not stay upright.
  chart.SetBars(
      {{QStringLiteral("1"), 0.6, QColor(Qt::red)}, {QStringLiteral("2"), 0.4, QColor(Qt::blue)}});
  RunFor(20);
  EXPECT_FALSE(chart.LabelsUpright());
}

}  // namespace

namespace {

// Marker labels stand beside their own lines, within the plot, over no
// other label, the latest first: on the travel example with three more
// changes soon after its own, at any width of the panel.
TEST_F(LabTest, MarkerLabelsStandBesideTheirLinesAndOverNoOther) {
  Open({"--stopped", "--plots"});
  ASSERT_TRUE(Lab().OpenExample(TLesson::Get().Examples()[3]));  // travel getting dearer
  if (Plate().Timer1.Enabled()) Plate().B_stop.Click();
  for (int t = 0; t < 330; ++t) {
    if (t == 310) Plate().SB_Skalen.SetPosition(140);
    if (t == 318) Plate().SB_ProdKost.SetPosition(120);
    if (t == 326) Plate().SB_Skalen.SetPosition(130);
    Lab().Step();
  }
  TSeriesChart& chart = *Lab().Plots().Chart(TStructureStat::ActiveMarkets);
  for (const int width : {250, 420, 700}) {
    chart.setFixedWidth(width);
    RunFor(50);
    Lab().Plots().Refresh();
    RunFor(50);
    const QRectF area = chart.Plot()->plotArea();
    const auto lines = chart.MarkerLines();
    const auto labels = chart.MarkerLabels();
    ASSERT_EQ(lines.size(), 4u);
    if (width > 250) {
      EXPECT_TRUE(labels.back()) << "the latest mark is labelled, at " << width;
    }
    for (std::size_t i = 0; i < labels.size(); ++i) {
      if (!labels[i]) continue;
      const QRectF& label = *labels[i];
      EXPECT_TRUE(area.contains(label)) << i << " at " << width;
      EXPECT_LE(std::min(std::abs(label.left() - *lines[i]), std::abs(label.right() - *lines[i])),
                4.0)
          << i << " beside its line at " << width;
      for (std::size_t k = 0; k < labels.size(); ++k) {
        if (k == i) continue;
        if (labels[k]) {
          EXPECT_FALSE(label.intersects(*labels[k])) << i << ", " << k;
        }
      }
    }
  }
}

// The share bars tell the market and its share under the pointer.
TEST(ShareChartTest, TheBarUnderThePointerTellsItsShare) {
  TShareChart chart;
  chart.resize(400, 200);
  chart.show();
  chart.SetBars({{QStringLiteral("7"), 0.625, QColor(Qt::red)},
                 {QStringLiteral("others"), 0.375, QColor(Qt::gray)}});
  RunFor(20);
  const QRectF area = chart.Plot()->plotArea();
  EXPECT_EQ(chart.TipAt({area.left() + area.width() / 4, area.bottom() - 2}).toStdString(),
            "market 7: 62.5 % of the cells");
  EXPECT_EQ(chart.TipAt({area.right() - 2, area.top() + 2}).toStdString(),
            "the other markets: 37.5 % of the cells");
  EXPECT_TRUE(chart.TipAt({area.left() - 10, area.center().y()}).isEmpty());
}

// Of very many markers the latest are drawn, and the chart says how many
// earlier ones are not.
TEST(SeriesChartTest, MarkersLeftOutAreCounted) {
  TSeriesChart chart(QStringLiteral("t"), QStringLiteral("v"), QColor(Qt::red));
  std::vector<TChartMarker> markers;
  for (std::size_t i = 0; i < TSeriesChart::kMostMarkers + 5; ++i)
    markers.push_back({static_cast<double>(i), QStringLiteral("scale 1")});
  chart.SetMarkers(markers);
  EXPECT_EQ(chart.Markers().size(), TSeriesChart::kMostMarkers);
  // Ticks 0 to 4 are the five earliest and are dropped, so the first marker kept is the one at
  // tick 5.
  EXPECT_EQ(chart.Markers().front().Tick, 5.0);
  EXPECT_TRUE(chart.toolTip().contains("5 earlier changes of the parameters are not marked"));
  // An empty list must also take back the note about markers left out.
  chart.SetMarkers({});
  EXPECT_FALSE(chart.toolTip().contains("not marked"));
}

}  // namespace
