#pragma once

#include <span>
#include <vector>

class TWorld;

/// One market after a tick, as the tables of a run show it.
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
/// cells at all only ActiveMarkets (0) and TotalCells (0) mean anything. The
/// window's plots, the batch runner and the Python module all take their
/// numbers from here, so they agree to the bit.
TTickSummary Summarize(std::span<const TMarketRow> markets);

/// The run's markets as they stand, in list order (empty without a run).
void MarketRowsOf(const TWorld& world, std::vector<TMarketRow>& rows);

/// The markets with cells, largest first (ties: the lower index first), at
/// most `count` of them, as indexes into `markets`.
std::vector<int> LargestMarkets(std::span<const TMarketRow> markets, std::size_t count);
