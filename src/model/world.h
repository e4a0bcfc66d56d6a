#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "agenten.h"
#include "canvas.h"
#include "cell.h"
#include "list.h"
#include "market_choice.h"
#include "random.h"

/// What a world is built from. DefaultWorldDef() gives the first setup of
/// the form; every default is stated there.
struct TWorldDef {
  std::uint16_t MarketCount = 0;  ///< markets to place (1 or more)
  std::uint16_t CellSize = 0;     ///< pixels between cell centres (1 or more)
  int Width = 0;                  ///< the drawing area in pixels
  int Height = 0;
  std::uint32_t Seed = 0;  ///< the generator's state before the markets are placed
  int FirstCost = 0;       ///< the product cost of the markets' first price
};

/// The form's first setup: 10 markets, cells 6 pixels apart, the 404 x 404
/// drawing area, the generator from 0, and the first price at the product
/// cost the form starts with.
TWorldDef DefaultWorldDef();

/// A world of cells and markets, and its tick: the model of the program. It
/// is built from a definition (Setup), ticked with the parameters each tick
/// reads (Tick), and draws only when asked. The form draws it at every tick
/// as the design does; a run without a window ticks it and draws its picture
/// once, at the end, if at all. Both give the same cells, markets, colours
/// and pixels.
///
/// The colours are part of the world's state, as the design makes them: a
/// market takes its colour when it is first shown (at the end of a tick in
/// which it has customers), and a cell takes the colour its market had before
/// the tick that chose it. So the picture of a tick shows the cells in the
/// colours of the choice before, and the first two pictures of a run show
/// the cells black.
class TWorld {
 public:
  TWorld();
  ~TWorld();
  /// Markets hold the colour list by address: a world stays where it is built.
  TWorld(const TWorld&) = delete;
  TWorld& operator=(const TWorld&) = delete;

  /// Builds the world of `def`, replacing the one before: the grid of cells
  /// (black, each buying from market 0), the colour list and the markets,
  /// placed by the generator from def.Seed.
  void Setup(const TWorldDef& def);
  /// Releases cells and markets: no world until the next Setup.
  void Clear();
  /// True between a Setup and a Clear.
  bool Exists() const { return Built; }

  /// One tick: every cell picks its cheapest market, every market reprices
  /// from its customers, the markets with customers take their colours, and
  /// the tick is counted.
  void Tick(const TChoiceParams& params);
  /// The end of a tick whose choice was made from outside (the reference
  /// tick): shows the markets with customers and counts the tick.
  void EndTick();

  // --- Drawing, as the form draws at every tick -------------------------------
  /// The drawing area but a 10-pixel margin at the top and left, green: a
  /// tick's background.
  void PaintBackground(platform::TCanvas& canvas) const;
  /// The background, then every cell in its colour now (before a tick: the
  /// colours the picture of the tick shows).
  void DrawCells(platform::TCanvas& canvas);
  /// Every market that has at least one customer cell.
  void DrawMarkets(platform::TCanvas& canvas);
  /// The picture of the setup on a new bitmap's canvas: the background with
  /// a black outline, and every cell, black.
  void DrawSetup(platform::TCanvas& canvas);

  /// The picture after the last tick (the setup's before the first), on a
  /// new bitmap of the world's size: every pixel as the form's picture has
  /// it after drawing every tick, whether or not ticks were drawn.
  void DrawPicture(platform::TCanvas& canvas) const;

  // --- State --------------------------------------------------------------------
  const TWorldDef& Def() const { return Definition; }
  /// Ticks of this world so far.
  std::uint32_t StepCount() const { return Steps; }
  int RowCount() const { return Rows; }
  int ColCount() const { return Cols; }
  /// The grid, row by row.
  const std::vector<std::vector<TCell>>& Cells() const { return Grid; }
  /// The markets, in list order.
  const platform::TObjectList<TAgent>& Markets() const { return MarketList; }
  /// Each market's colour, from red to magenta.
  const colList& MarketColors() const { return Colors; }
  /// The generator's state after the setup placed the markets.
  std::uint32_t GeneratorState() const { return AfterSetup; }

  /// The grid and the markets to change from outside a tick (the reference
  /// tick, tests): the next tick notices cells handed other markets.
  std::vector<std::vector<TCell>>& EditCells() { return Grid; }
  platform::TObjectList<TAgent>& EditMarkets() { return MarketList; }

  /// How the choice step spreads over threads (the tests ask for two on any
  /// world and machine).
  void SetChoiceThreads(TChoiceThreads threads) { Choice.SetThreads(threads); }

 private:
  void CreateCells();
  void CreateMarkets(platform::TRandom& random);
  void ChooseMarkets(const TChoiceParams& params);
  bool WriteChoiceNotingOutsideChanges();
  void NoteShownColour(std::size_t cell, int colour);

  bool Built = false;
  TWorldDef Definition;
  std::uint32_t Steps = 0;
  int Rows = 0;
  int Cols = 0;
  std::vector<std::vector<TCell>> Grid;
  platform::TObjectList<TAgent> MarketList;
  colList Colors;
  std::uint32_t AfterSetup = 0;

  /// The choice step, prepared for the world's cells and markets.
  TMarketChoice Choice;
  // What a tick works with, kept to reuse its room.
  std::vector<int> CellMarkets;      ///< each cell's market: the last tick's, then the new one
  std::vector<int> HeldMarkets;      ///< what the cells held before the step
  std::vector<double> MarketPrices;  ///< each market's price before the step
  std::vector<int> DrawnColors;      ///< each market's colour as shown so far (black before)
  std::vector<int> CustomerCounts;   ///< per market, one more than the cells that chose it
  TPriceTable PriceTable;

  // What the picture needs that the state after a tick no longer shows.
  /// Cells whose colour the last tick changed, with the colour before it
  /// (the one the tick's picture shows), by index row by row.
  std::vector<std::pair<std::size_t, int>> ShownBefore;
  /// Per market, the tick count when it was last shown (0: never): a disc
  /// drawn where neither background nor cells cover stays in the picture.
  std::vector<std::uint32_t> LastShown;
};
