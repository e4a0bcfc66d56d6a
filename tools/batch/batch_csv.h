#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "sweep.h"

/// One market after a tick, as a row of the output shows it.
struct TMarketRow {
  int X = 0;
  int Y = 0;
  int Cells = 0;  ///< cells that chose the market in this tick (Customers - 1)
  double Price = 0.0;
};

/// The market structure after one tick.
struct TTickSummary {
  int ActiveMarkets = 0;  ///< markets chosen by at least one cell
  long long TotalCells = 0;
  double LargestShare = 0;  ///< the biggest market's cells over all cells
  double Hhi = 0;           ///< sum of squared shares
  double MeanPrice = 0;     ///< price weighted by cells
};

/// Shares, concentration and mean price of the markets after one tick; with no
/// cells at all only ActiveMarkets (0) and TotalCells (0) mean anything.
TTickSummary Summarize(std::span<const TMarketRow> markets);

/// The leading columns of a sweep, with the separator that follows them.
std::string SweepColumnsHeader();
/// A run's values for those columns, with the separator that follows them.
std::string SweepColumnsOf(const TSweepRun& run);

/// Header line of the tick output.
std::string TicksHeader(std::string_view prefix, bool summary);
/// One row per market: tick,market,x,y,cells,price.
void AppendMarketRows(std::string& out, std::string_view prefix, std::uint32_t tick,
                      std::span<const TMarketRow> markets);
/// tick,active_markets,largest_share,hhi,mean_price; the last three empty
/// when there are no cells.
void AppendSummaryRow(std::string& out, std::string_view prefix, std::uint32_t tick,
                      const TTickSummary& summary);

/// Header line of the grid output.
std::string CellsHeader(std::string_view prefix);
/// row,col,market.
void AppendCellRow(std::string& out, std::string_view prefix, int row, int col, int market);
