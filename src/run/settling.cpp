/*
 * Finds out when a world starts to repeat itself and sums up the cycle it ends in. Watch turns the
 * world after a tick into a comparable state and looks for it among the recent states and one
 * older checkpoint. A cycle too long for the recent states leaves its first tick to
 * FindCycleStart, which runs the world twice from its setup. TCycleTaker gathers a cycle's ticks
 * one by one, and CycleValue reads a single figure from the outcome.
 */
#include "settling.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "measures.h"
#include "world.h"

namespace {

// A word into a running hash: quick, and every bit of it reaches the result.
// Equal hashes only find candidates; a full comparison decides.
std::uint64_t Mix(std::uint64_t hash, std::uint64_t word) {
  hash ^= word + 0x9E3779B97F4A7C15ull + (hash << 6) + (hash >> 2);
  hash *= 0xBF58476D1CE4E5B9ull;
  return hash ^ (hash >> 31);
}

}  // namespace

std::size_t TWorldState::Bytes() const {
  return Cells.size() * sizeof(std::int32_t) + Prices.size() * sizeof(double) +
         Markets.size() * sizeof(std::int32_t) + sizeof(*this);
}

// Whatever the next tick reads has to be in these vectors: a value left out would let two
// different worlds compare equal and a cycle be reported too early.
TWorldState StateOf(const TWorld& world) {
  TWorldState state;
  std::size_t cells = 0;
  for (const auto& row : world.Cells()) cells += row.size();
  state.Cells.reserve(2 * cells);
  std::uint64_t hash = 0;
  for (const auto& row : world.Cells())
    for (const TCell& cell : row) {
      state.Cells.push_back(cell.MarketIndex);
      state.Cells.push_back(static_cast<std::int32_t>(cell.FillColor));
      hash = Mix(hash,
                 (static_cast<std::uint64_t>(static_cast<std::uint32_t>(cell.MarketIndex)) << 32) |
                     static_cast<std::uint32_t>(cell.FillColor));
    }
  const auto markets = static_cast<std::size_t>(world.Markets().Count());
  state.Prices.reserve(markets);
  state.Markets.reserve(2 * markets);
  for (const auto& market : world.Markets()) {
    state.Prices.push_back(market->Price);
    state.Markets.push_back(static_cast<std::int32_t>(market->FillColor));
    state.Markets.push_back(market->Customers);
    std::uint64_t bits = 0;
    // The price is hashed by its bits, so prices that differ only in their last digit still feed
    // different words.
    std::memcpy(&bits, &market->Price, sizeof bits);
    hash = Mix(hash, bits);
    hash = Mix(hash,
               (static_cast<std::uint64_t>(static_cast<std::uint32_t>(market->Customers)) << 32) |
                   static_cast<std::uint32_t>(market->FillColor));
  }
  state.Hash = hash;
  return state;
}

// With the default budget of 32 MiB, a state of 1 MiB gives 32 kept states. A state larger than
// the budget still gives 1, and a tiny one no more than 4096.
std::size_t TSettling::Kept(std::size_t stateBytes, std::size_t budget) {
  return std::clamp(budget / std::max<std::size_t>(stateBytes, 1), kFewestKept, kMostKept);
}

void TSettling::Restart(std::uint32_t from) {
  Start = from;
  Latest.clear();
  Capacity = 0;
  Checkpoint.reset();
  Power = 1;
  Found.reset();
}

// Expects consecutive ticks after a Restart. Once a cycle is found it is returned unchanged
// without looking at the world; a long cycle is not stored here, so the caller has to hand its
// start to Settle.
TSettling::TFound TSettling::Watch(const TWorld& world, std::uint32_t tick) {
  if (Found) return {TFind::Cycle, *Found};
  if (tick < Start) return {};
  TWorldState state = StateOf(world);
  // Sized by the first state watched; Restart sets it back to 0, so that a world of another size
  // is measured again.
  if (Capacity == 0) Capacity = Kept(state.Bytes(), Budget);
  // The first state to repeat one before it: the earlier one opens the
  // cycle, and no state between them has repeated.
  for (const TKept& kept : Latest)
    if (kept.State == state) {
      Found = TSettled{kept.Tick, tick - kept.Tick};
      return {TFind::Cycle, *Found};
    }
  if (Checkpoint && Checkpoint->State == state) {
    // Longer than the latest states span: the checkpoint is in the cycle.
    return {TFind::LongCycle, TSettled{Checkpoint->Tick, tick - Checkpoint->Tick}};
  }
  // Brent's checkpoints: the state of ticks Start, Start + 1, + 2, + 4, ...
  if (!Checkpoint || tick - Checkpoint->Tick >= Power) {
    if (Checkpoint) Power *= 2;
    // Copied here because the state itself is moved into Latest below.
    Checkpoint = TKept{tick, state};
  }
  Latest.push_back({tick, std::move(state)});
  if (Latest.size() > Capacity) Latest.pop_front();
  return {};
}

// With from 10, period 5 and a cycle that begins at 13, ticks 10 and 15, 11 and 16, 12 and 17
// differ, and 13 and 18 agree. The loop ends only if the two worlds really are a whole period
// apart.
std::uint32_t FirstOfCycle(TWorld& first, TWorld& ahead, std::uint32_t from,
                           const TChoiceParams& params) {
  std::uint32_t at = from;
  while (StateOf(first) != StateOf(ahead)) {
    first.Tick(params);
    ahead.Tick(params);
    ++at;
  }
  return at;
}

TCycleStart FindCycleStart(const TWorldDef& def, const TChoiceParams& first,
                           std::span<const TScheduledChange> changes, std::uint32_t from,
                           std::uint32_t period) {
  // The run again from its setup to the tick numbered `after`.
  const auto again = [&](std::uint32_t after, TChoiceParams& params) {
    auto world = std::make_unique<TWorld>();
    world->Setup(def);
    params = first;
    TScheduleReplay replay = TScheduleReplay::Over(changes);
    // Tick n leaves StepCount() at n + 1, so this stops right after the tick numbered `after`.
    while (world->StepCount() <= after) {
      replay.BeforeTick(world->StepCount(), params);
      world->Tick(params);
    }
    return world;
  };
  TCycleStart start;
  start.World = again(from, start.Params);
  // This writes the same parameters into start.Params again, as no change falls after `from`.
  auto ahead = again(from + period, start.Params);
  start.At = FirstOfCycle(*start.World, *ahead, from, start.Params);
  return start;
}

double CycleValue(const TMeasureShape& shape, const TRunOutcome& outcome, TCycleTake take) {
  switch (take) {
    case TCycleTake::Least:
      return MeasureValue(shape, outcome.Least);
    case TCycleTake::Most:
      return MeasureValue(shape, outcome.Most);
    case TCycleTake::Mean:
      // The stored mean carries no cell count, so Least's total tells whether a measure of the
      // cells has a value.
      if (shape.OfCells && outcome.Least.TotalCells == 0)
        return std::numeric_limits<double>::quiet_NaN();
      return outcome.Mean[static_cast<std::size_t>(shape.Measure)];
  }
  return std::numeric_limits<double>::quiet_NaN();
}

TCycleTick CycleTickOf(std::span<const TMarketRow> markets) {
  TCycleTick tick{Summarize(markets), std::vector<bool>(markets.size())};
  for (std::size_t k = 0; k < markets.size(); ++k) tick.Buying[k] = markets[k].Cells > 0;
  return tick;
}

void TCycleTaker::Take(const TCycleTick& tick) {
  if (Ticks++ == 0) {
    Least = Most = tick.Summary;
    Buying = tick.Buying;
  } else {
    for (const TMeasureShape& shape : kMeasureShapes) {
      shape.Set(Least, std::min(shape.Get(Least), shape.Get(tick.Summary)));
      shape.Set(Most, std::max(shape.Get(Most), shape.Get(tick.Summary)));
    }
    // Markets are matched by position. Buying flags of (yes, no) and (no, yes) in two ticks end as
    // two survivors.
    Buying.resize(std::max(Buying.size(), tick.Buying.size()));
    for (std::size_t k = 0; k < tick.Buying.size(); ++k)
      if (tick.Buying[k]) Buying[k] = true;
  }
  for (std::size_t k = 0; k < kMeasureCount; ++k) Sum[k] += kMeasureShapes[k].Get(tick.Summary);
}

void TCycleTaker::Into(TRunOutcome& outcome) const {
  if (Ticks == 0) return;
  outcome.Least = Least;
  outcome.Most = Most;
  for (std::size_t k = 0; k < kMeasureCount; ++k) {
    const TMeasureShape& shape = kMeasureShapes[k];
    // Three ticks of 0.1 sum to 0.30000000000000004, and a third of that is 0.10000000000000002,
    // above the most; the clamp brings it back to 0.1.
    outcome.Mean[k] =
        std::clamp(Sum[k] / static_cast<double>(Ticks), shape.Get(Least), shape.Get(Most));
  }
  outcome.Survivors = static_cast<int>(std::count(Buying.begin(), Buying.end(), true));
}
