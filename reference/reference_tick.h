#pragma once

#include "market_choice.h"
#include "world.h"

/// The reference tick: the tick done the plain way, as a yardstick for the
/// program's own. Every cell's distance table is refilled and every market
/// scanned for every cell, and every cell is drawn on its own. The exactness
/// tests check that the program's tick gives the same cells, markets and
/// pixels; the benchmark measures against it.
namespace reference {

/// Background, then for every cell row by row: its distance table refilled
/// and the cell drawn.
void UpdateCells(TWorld& world, platform::TCanvas& canvas);

/// The cheapest market for one cell from its distance table, by the cost
/// rule: the first market with the strictly lowest cost below kNoMarketCost,
/// else the cell's own.
int CheapestMarket(const TCell& cell, const platform::TObjectList<TAgent>& markets,
                   double travelRate);

/// Every cell picks its market from its distance table; every market reprices.
void ChooseMarkets(TWorld& world, const TChoiceParams& params);

/// One whole tick with `params`: cells, choice and pricing, markets drawn on
/// `canvas`, the tick counted.
void Tick(TWorld& world, const TChoiceParams& params, platform::TCanvas& canvas);

}  // namespace reference
