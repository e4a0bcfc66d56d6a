// The Inspector: hovering and selecting in the picture.

#include <QClipboard>

#include "lab_fixture.h"

namespace {

// --- Inspector --------------------------------------------------------------------

TEST_F(LabTest, InspectorShowsTheModelsOwnNumbersAndFollowsTheSelection) {
  Open({"--stopped", "--markets", "12", "--scale", "1.1", "--travel-rate", "0.08"});
  for (int t = 0; t < 5; ++t) Lab().Step();
  TPictureOverlay& overlay = *Lab().Inspector().Overlay();
  // The pixel is the centre of the cell at row 20, column 30, the same cell that is read from the
  // model below.
  const QPoint pixel = PixelOf(Plate(), 20, 30);
  // sendEvent returns after the overlay has handled the event, so the results can be checked at
  // once without running the message loop.
  const auto send = [&](QEvent::Type type, Qt::MouseButton button) {
    QMouseEvent event(type, pixel, overlay.mapToGlobal(pixel), button, button, Qt::NoModifier);
    QApplication::sendEvent(&overlay, &event);
  };
  send(QEvent::MouseMove, Qt::NoButton);
  const TCell& cell = Plate().World().Cells()[20][30];
  const TAgent& market = Plate().World().Markets()[cell.MarketIndex];
  const int distance = cell.DistanceTo(market.PositionX, market.PositionY);
  // The rate repeats the --travel-rate given to Open. The expected cost is worked out here from
  // the model's distance and not taken from the Inspector.
  const double travel = distance * 0.08;
  const auto exact = [](double v) {
    return QString::fromStdString(platform::ShortestDotDecimal(v));
  };
  const auto readable = [](double v) { return QString::number(v, 'g', 4); };
  // For reading, four significant digits; to the bit in the tooltip and when copied.
  const QString cellText = QStringLiteral(
      "row 20, column 30; market %1; price %2; travel cost %3 (%4 pixels); total %5");
  EXPECT_EQ(Lab().Inspector().HoverText(), cellText.arg(cell.MarketIndex)
                                               .arg(readable(market.Price), readable(travel))
                                               .arg(distance)
                                               .arg(readable(market.Price + travel)));
  EXPECT_EQ(Lab().Main().statusBar()->currentMessage(), Lab().Inspector().HoverText());
  const auto* cellLabel = Lab().InspectorDock()->findChild<QLabel*>("cell");
  // The tooltip is the same sentence with a line break for each semicolon. The replacement works
  // in place, hence the copy of cellText.
  EXPECT_EQ(cellLabel->toolTip(), QString(cellText)
                                      .replace(QStringLiteral("; "), QStringLiteral("\n"))
                                      .arg(cell.MarketIndex)
                                      .arg(exact(market.Price), exact(travel))
                                      .arg(distance)
                                      .arg(exact(market.Price + travel)));
  cellLabel->findChild<QAction*>("copyExact")->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), cellLabel->toolTip());

  send(QEvent::MouseButtonPress, Qt::LeftButton);
  ASSERT_EQ(Lab().Inspector().Selected(), cell.MarketIndex);
  EXPECT_TRUE(Lab().InspectorDock()->isVisible());
  const auto* text = Lab().InspectorDock()->findChild<QLabel*>("market");
  const TMarketInfo info = InspectMarket(Plate().World(), cell.MarketIndex);
  // The price marker %8 is left open, so the same text can be completed once with the rounded
  // price and once with the exact one. The colour parts are padded to two hexadecimal digits: 10
  // becomes 0a.
  const QString marketText =
      QStringLiteral("index %1\nposition %2, %3\ncolour #%4%5%6\ncustomers %7 cells\nprice %8")
          .arg(info.Index)
          .arg(info.X)
          .arg(info.Y)
          .arg(platform::GetRValue(info.Color), 2, 16, QLatin1Char('0'))
          .arg(platform::GetGValue(info.Color), 2, 16, QLatin1Char('0'))
          .arg(platform::GetBValue(info.Color), 2, 16, QLatin1Char('0'))
          .arg(info.Cells);
  EXPECT_EQ(text->text(), marketText.arg(readable(info.Price)));
  EXPECT_EQ(text->toolTip(), marketText.arg(exact(info.Price)));
  const auto* prices = Lab().InspectorDock()->findChild<TSeriesChart*>("priceChart");
  ASSERT_EQ(prices->Points().size(), 5u);  // one point per tick so far
  EXPECT_EQ(prices->Points().back().Max, info.Price);
  // repaint draws at once, where update would only schedule it, so the outline is read after a
  // paint has taken place.
  overlay.repaint();
  EXPECT_EQ(overlay.Outline().size(), MarketOutline(Plate().World(), cell.MarketIndex).size());
  EXPECT_FALSE(overlay.Outline().empty());

  // The selection survives ticks; a new setup clears it.
  Lab().Step();
  EXPECT_EQ(Lab().Inspector().Selected(), cell.MarketIndex);
  EXPECT_EQ(prices->Points().size(), 6u);
  // Return in this field starts a new setup, which is what drops the selection.
  QTest::keyClick(&Widget<QLineEdit>(Plate().Edit_anzAg), Qt::Key_Return);
  EXPECT_FALSE(Lab().Inspector().Selected());
  overlay.repaint();
  EXPECT_TRUE(overlay.Outline().empty());
}

TEST_F(LabTest, ClickingADiscSelectsItsMarket) {
  Open({"--stopped"});
  Lab().Step();
  for (int k = 0; k < Plate().World().Markets().Count(); ++k) {
    const TAgent& market = Plate().World().Markets()[k];
    // A market is tried only if the disc found at its position is its own. Where another market's
    // disc or none is found there, a click need not select k. Markets with at most one customer
    // are left out too.
    if (market.Customers <= 1 ||
        MarketDiscAt(Plate().World(), market.PositionX, market.PositionY) != k)
      continue;
    Lab().Inspector().ClickAt(QPoint(market.PositionX, market.PositionY));
    EXPECT_EQ(Lab().Inspector().Selected(), k);
  }
  // A click outside the picture clears the selection.
  Lab().Inspector().ClickAt(QPoint(-20, -20));
  EXPECT_FALSE(Lab().Inspector().Selected());
}

TEST_F(LabTest, TheInspectorCountsOneCellAndOnePixelAsOne) {
  // The many markets and small cells are there so that the searches below find markets with 0, 1
  // and 2 cells, and cells at 0, 1 and 2 pixels from their market.
  Open({"--stopped", "--markets", "65535", "--cell-size", "2"});
  Lab().Step();
  TInspector& inspector = Lab().Inspector();
  const auto* text = Lab().InspectorDock()->findChild<QLabel*>("market");
  // The line break belongs to the check: without it, "customers 1 cell" would also be found in
  // "customers 1 cells". The closing bracket does the same for the pixels below.
  const struct {
    int Cells;
    const char* Says;
  } markets[] = {{0, "customers 0 cells\n"}, {1, "customers 1 cell\n"}, {2, "customers 2 cells\n"}};
  for (const auto& c : markets) {
    int k = 0;
    while (k < Plate().World().Markets().Count() &&
           InspectMarket(Plate().World(), k).Cells != c.Cells)
      ++k;
    // If no market matches, k ends up equal to the count, which is not a valid index to select.
    ASSERT_LT(k, Plate().World().Markets().Count()) << c.Says;
    inspector.Select(k);
    EXPECT_TRUE(text->text().contains(c.Says)) << text->text().toStdString();
  }
  const struct {
    int Distance;
    const char* Says;
  } cells[] = {{0, "(0 pixels)"}, {1, "(1 pixel)"}, {2, "(2 pixels)"}};
  for (const auto& c : cells) {
    std::optional<QPoint> pixel;
    // Both loops also test pixel, so the first match ends the whole search and not just its row.
    for (int y = 0; y < 404 && !pixel; ++y) {
      for (int x = 0; x < 404 && !pixel; ++x) {
        const auto place = CellAt(Plate().World(), x, y);
        // A pixel may belong to no cell, so place is tested before it is used.
        if (place &&
            InspectCell(Plate().World(), Plate().ChoiceParams(), *place).Distance == c.Distance)
          pixel = QPoint(x, y);
      }
    }
    ASSERT_TRUE(pixel) << c.Says;
    inspector.HoverAt(*pixel);
    EXPECT_TRUE(inspector.HoverText().contains(c.Says)) << inspector.HoverText().toStdString();
  }
}

}  // namespace
