/*
 * Fills a panel with the values of the cell under the pointer and of the selected market, and
 * draws that market's outline over the form's picture. The overlay reports hovering and clicks,
 * which set Pointer and Market; ShowCell() and ShowMarket() then write the labels and charts from
 * the plate's world. SetUp() must follow each setup of the form, because it drops the old
 * selection and history and fits the overlay to the new picture. Ticked() only records history,
 * and Refresh() brings the display up to date.
 */
#include "inspector.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>
#include <exception>
#include <vector>

#include "cell_inspection.h"
#include "facsSteer.h"
#include "lesson.h"
#include "picture_overlay.h"
#include "qt_form.h"
#include "series_chart.h"
#include "text.h"

QString ExactText(double value) {
  std::string text = platform::ShortestDotDecimal(value);
  for (char& c : text)
    if (c == '.') c = platform::DecimalSeparator();
  return QString::fromStdString(text);
}

QString ReadableText(double value) {
  // Four significant digits: 0.123456 reads 0.1235, and 12345.6 turns to exponent form, 1.235e+04.
  // QString::number writes a dot in every locale, so the replacement below finds it.
  QString text = QString::number(value, 'g', 4);
  text.replace(QLatin1Char('.'), QLatin1Char(platform::DecimalSeparator()));
  return text;
}

QString ColourText(platform::TColor color) {
  // Two hexadecimal digits for each component, padded with zero: 10 becomes 0a. The result also
  // serves as a style sheet colour.
  return QStringLiteral("#%1%2%3")
      .arg(platform::GetRValue(color), 2, 16, QLatin1Char('0'))
      .arg(platform::GetGValue(color), 2, 16, QLatin1Char('0'))
      .arg(platform::GetBValue(color), 2, 16, QLatin1Char('0'));
}

namespace {

QLabel* Heading(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
  return label;
}

/// "1 cell", "2 cells": a count and its noun.
QString Counted(int count, const char* one, const char* many) {
  return QStringLiteral("%1 %2").arg(count).arg(QString::fromUtf8(count == 1 ? one : many));
}

// Values for reading, with the exact ones in the tooltip and on the clipboard
// (the label's context menu).
QLabel* Value(const QString& name, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  label->setTextFormat(Qt::PlainText);
  label->setContextMenuPolicy(Qt::ActionsContextMenu);
  auto* copy = new QAction(QStringLiteral("Copy exact values"), label);
  copy->setObjectName(QStringLiteral("copyExact"));
  QObject::connect(copy, &QAction::triggered, label,
                   [label] { QGuiApplication::clipboard()->setText(label->toolTip()); });
  label->addAction(copy);
  return label;
}

// The same text with every number as ReadableText and as ExactText.
struct TTwoWays {
  QStringList Readable;
  QStringList Exact;
  void Add(const QString& text) {
    Readable << text;
    Exact << text;
  }
  // The pattern needs one %1 left open for the number; both lists get a line, so they stay
  // parallel.
  void Add(const QString& pattern, double value) {
    Readable << pattern.arg(ReadableText(value));
    Exact << pattern.arg(ExactText(value));
  }
};

}  // namespace

TInspector::TInspector(TMovePlate& plate, platform::qt::TQtForm& form)
    : Plate(plate), Form(form), Content(new QWidget) {
  Content->setObjectName(QStringLiteral("InspectorPanel"));
  auto* layout = new QVBoxLayout(Content);
  layout->addWidget(Heading(QStringLiteral("Cell under the pointer"), Content));
  CellText = Value(QStringLiteral("cell"), Content);
  layout->addWidget(CellText);
  layout->addSpacing(8);
  auto* heading = new QHBoxLayout;
  heading->addWidget(Heading(QStringLiteral("Selected market"), Content));
  Swatch = new QLabel(Content);
  Swatch->setFixedSize(14, 14);
  heading->addWidget(Swatch);
  heading->addStretch();
  layout->addLayout(heading);
  MarketText = Value(QStringLiteral("market"), Content);
  layout->addWidget(MarketText);
  PriceChart = new TSeriesChart(TLesson::Get().ChartText(QStringLiteral("price")),
                                QStringLiteral("price"), QColor(200, 60, 30), Content);
  PriceChart->setObjectName(QStringLiteral("priceChart"));
  CellsChart = new TSeriesChart(TLesson::Get().ChartText(QStringLiteral("customers")),
                                QStringLiteral("cells"), QColor(30, 90, 200), Content);
  CellsChart->setObjectName(QStringLiteral("cellsChart"));
  // Counts start at zero on the axis, with no fixed upper bound.
  CellsChart->SetValueBounds(0.0, std::nullopt);
  layout->addWidget(PriceChart);
  layout->addWidget(CellsChart);
  layout->addStretch();
  // With no pointer and no selection yet, these two write their prompts without reading the world.
  ShowCell();
  ShowMarket();
}

TInspector::~TInspector() {
  // The overlay is made under the picture's parent, not under this panel, so it can outlive the
  // inspector. Its callbacks capture this and have to be cleared first.
  if (Layer) {
    Layer->OnHover = nullptr;
    Layer->OnClick = nullptr;
    Layer->BeforePaint = nullptr;
  }
}

void TInspector::SetUp() {
  // Makes the outline remembered by UpdateOutline() out of date, even if the new world has the
  // same tick and selection as the old one.
  ++Setups;
  Past.Reset(Plate.World().Markets().Count());
  // The index belonged to the markets of the previous world and may mean another market now, or
  // none.
  Market.reset();
  if (Plate.DisplayImage) {
    QWidget* picture = Form.WidgetOf(*Plate.DisplayImage);
    // One overlay serves all later setups as long as it exists; only its place and stacking are
    // renewed below.
    if (picture && !Layer) {
      Layer = new TPictureOverlay(picture->parentWidget());
      Layer->OnHover = [this](std::optional<QPoint> pixel) { HoverAt(pixel); };
      Layer->OnClick = [this](QPoint pixel) { ClickAt(pixel); };
      // The outline follows the area at every frame the picture is painted.
      Layer->BeforePaint = [this] { UpdateOutline(); };
    }
    if (picture && Layer) {
      // The new picture's widget lies on top until the layer is raised again.
      Layer->setGeometry(picture->geometry());
      Layer->raise();
      Layer->show();
    }
  }
  Refresh();
}

void TInspector::Ticked() { Past.Record(Plate.World()); }

void TInspector::Refresh() {
  UpdateOutline();
  ShowCell();
  // Rebuilding the charts copies the whole history, so it is left out while the panel is hidden.
  // ShowCell() runs regardless, because OnHoverText also passes its text outside the panel.
  if (Content->isVisible()) ShowMarket();
}

void TInspector::HoverAt(std::optional<QPoint> pixel) {
  Pointer = pixel;
  ShowCell();
}

void TInspector::ClickAt(QPoint pixel) {
  // A market's disc takes precedence over the cell beneath it, which may buy from another market.
  // Off the discs, the click selects the market that the cell chooses; where there is no cell
  // either, it clears the selection.
  int market = MarketDiscAt(Plate.World(), pixel.x(), pixel.y());
  if (market < 0) {
    if (const auto place = CellAt(Plate.World(), pixel.x(), pixel.y()))
      market = InspectCell(Plate.World(), Plate.ChoiceParams(), *place).Market;
  }
  Select(market >= 0 ? std::optional<int>(market) : std::nullopt);
  // Told only for a click that selected something; a direct call of Select() doesn't report back.
  if (Market && OnSelect) OnSelect();
}

void TInspector::Select(std::optional<int> market) {
  // An index outside the world counts as no selection: with 4 markets, both -1 and 4 clear it.
  // ShowMarket() and UpdateOutline() rely on this when they use Market unchecked.
  if (market && (*market < 0 || *market >= Plate.World().Markets().Count())) market.reset();
  Market = market;
  UpdateOutline();
  ShowMarket();
}

void TInspector::ShowCell() {
  TTwoWays parts;
  const auto place = Pointer ? CellAt(Plate.World(), Pointer->x(), Pointer->y()) : std::nullopt;
  if (place) {
    parts.Add(QStringLiteral("row %1, column %2").arg(place->Row).arg(place->Col));
    // If the cell can't be inspected, the message takes the place of its values, below the row and
    // column already added.
    try {
      const TCellInfo cell = InspectCell(Plate.World(), Plate.ChoiceParams(), *place);
      parts.Add(QStringLiteral("market %1").arg(cell.Market));
      parts.Add(QStringLiteral("price %1"), cell.Price);
      // The two-argument arg() replaces both places in one pass, so the literal %1 it puts in
      // survives for the travel cost. For a distance of 3 the pattern becomes "travel cost %1 (3
      // pixels)", which Add() then fills once readably and once exactly. Chained arg() calls would
      // put the distance in the wrong place.
      parts.Add(QStringLiteral("travel cost %1 (%2)")
                    .arg(QStringLiteral("%1"), Counted(cell.Distance, "pixel", "pixels")),
                cell.Travel);
      parts.Add(QStringLiteral("total %1"), cell.Total);
    } catch (const std::exception& error) {
      parts.Add(QString::fromStdString(error.what()));
    }
  }
  CellText->setText(parts.Readable.isEmpty() ? QStringLiteral("Point at the picture.")
                                             : parts.Readable.join(QLatin1Char('\n')));
  CellText->setToolTip(parts.Exact.join(QLatin1Char('\n')));
  const QString text = parts.Readable.join(QStringLiteral("; "));
  // Refreshing an unchanged cell stays silent. When the pointer leaves the cells, the text becomes
  // empty and is reported once, so the listener can clear what it shows.
  if (text != Hovered) {
    Hovered = text;
    if (OnHoverText) OnHoverText(Hovered);
  }
}

void TInspector::ShowMarket() {
  if (!Market) {
    MarketText->setText(QStringLiteral("Click the picture to select a market."));
    Swatch->setStyleSheet(QString());
    Swatch->hide();
    PriceChart->SetPoints({});
    CellsChart->SetPoints({});
    return;
  }
  const TMarketInfo info = InspectMarket(Plate.World(), *Market);
  TTwoWays parts;
  parts.Add(QStringLiteral("index %1").arg(info.Index));
  parts.Add(QStringLiteral("position %1, %2").arg(info.X).arg(info.Y));
  parts.Add(QStringLiteral("colour %1").arg(ColourText(info.Color)));
  parts.Add(QStringLiteral("customers %1").arg(Counted(info.Cells, "cell", "cells")));
  parts.Add(QStringLiteral("price %1"), info.Price);
  MarketText->setText(parts.Readable.join(QLatin1Char('\n')));
  MarketText->setToolTip(parts.Exact.join(QLatin1Char('\n')));
  Swatch->setStyleSheet(
      QStringLiteral("background: %1; border: 1px solid black;").arg(ColourText(info.Color)));
  Swatch->show();
  std::vector<TSeriesPoint> prices;
  std::vector<TSeriesPoint> cells;
  // A market the history has no column for gets empty charts instead of a read past its end.
  if (*Market < Past.MarketCount()) {
    for (std::size_t i = 0; i < Past.Size(); ++i) {
      prices.push_back(Past.Price(i, *Market));
      cells.push_back(Past.Cells(i, *Market));
    }
  }
  PriceChart->SetPoints(std::move(prices));
  CellsChart->SetPoints(std::move(cells));
}

void TInspector::UpdateOutline() {
  if (!Layer) return;
  // This runs before every paint of the overlay, so the outline is traced again only if the setup,
  // the tick or the selection has changed. Anything else that comes to affect the outline has to
  // join this comparison, or the old one stays on screen.
  if (OutlineSetup == Setups && OutlineTick == Plate.World().StepCount() && OutlineMarket == Market)
    return;
  OutlineSetup = Setups;
  OutlineTick = Plate.World().StepCount();
  OutlineMarket = Market;
  // Without a selection, an empty list of edges removes the outline drawn before.
  Layer->SetOutline(Market ? MarketOutline(Plate.World(), *Market) : std::vector<TEdge>{});
}
