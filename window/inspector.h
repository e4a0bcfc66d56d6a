#pragma once

#include <QPoint>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "color.h"
#include "market_history.h"

class QLabel;
class QWidget;
class TMovePlate;
class TPictureOverlay;
class TSeriesChart;
namespace platform::qt {
class TQtForm;
}

/// What a number is to the bit: the shortest text that reads back to the
/// same double, with the user's decimal separator.
QString ExactText(double value);
/// A number for reading: four significant digits, the user's decimal separator.
QString ReadableText(double value);
/// A colour as "#rrggbb".
QString ColourText(platform::TColor color);

/// The inspector: hovering over the picture tells what the cell under the
/// pointer pays; clicking selects a market, whose area is outlined in the
/// picture and whose state and history over the run the panel shows. The
/// selection survives ticks; a new setup clears it. Every value is read from
/// the model as it stands.
class TInspector {
 public:
  TInspector(TMovePlate& plate, platform::qt::TQtForm& form);
  ~TInspector();
  TInspector(const TInspector&) = delete;
  TInspector& operator=(const TInspector&) = delete;

  /// The panel's content, for a dock.
  QWidget* Panel() const { return Content; }
  /// The layer over the picture (nullptr before the first setup).
  TPictureOverlay* Overlay() const { return Layer; }

  /// A new run was set up: selection and history start afresh.
  void SetUp();
  /// A tick was done: its markets go into the history.
  void Ticked();
  /// Shows the latest values in the panel and in the hover text.
  void Refresh();

  /// The pointer is over a pixel of the picture, or nowhere.
  void HoverAt(std::optional<QPoint> pixel);
  /// A click on a pixel: selects the market whose disc is there, else the
  /// market of the cell there, else nothing.
  void ClickAt(QPoint pixel);
  void Select(std::optional<int> market);
  std::optional<int> Selected() const { return Market; }

  /// What hovering shows for the cell under the pointer (empty: none).
  const QString& HoverText() const { return Hovered; }
  const TMarketHistory& History() const { return Past; }

  /// Called with the hover text whenever it changes.
  std::function<void(const QString&)> OnHoverText;
  /// Called when a click selected a market.
  std::function<void()> OnSelect;

 private:
  void ShowCell();
  void ShowMarket();
  void UpdateOutline();

  TMovePlate& Plate;
  platform::qt::TQtForm& Form;
  QWidget* Content = nullptr;
  TPictureOverlay* Layer = nullptr;
  QLabel* CellText = nullptr;
  QLabel* MarketText = nullptr;
  QLabel* Swatch = nullptr;
  TSeriesChart* PriceChart = nullptr;
  TSeriesChart* CellsChart = nullptr;

  TMarketHistory Past;
  std::optional<QPoint> Pointer;
  QString Hovered;
  std::optional<int> Market;
  /// What the outline was drawn for: setup, tick and market.
  std::uint64_t Setups = 0;
  std::uint64_t OutlineSetup = 0;
  std::uint32_t OutlineTick = 0;
  std::optional<int> OutlineMarket;
};
