#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "market_choice.h"
#include "market_stats.h"
#include "measures.h"
#include "run_schedule.h"

class TWorld;
struct TWorldDef;

/// A world's whole state after a tick, as the next tick reads it: every
/// cell's market and colour, every market's price, colour and customers.
/// Two worlds with equal states (and the same parameters) tick alike from
/// there on, forever.
struct TWorldState {
  std::vector<std::int32_t> Cells;    ///< market, colour, for each cell row by row
  std::vector<double> Prices;         ///< each market's price
  std::vector<std::int32_t> Markets;  ///< colour, customers, for each market
  std::uint64_t Hash = 0;             ///< of all of the above

  bool operator==(const TWorldState& other) const {
    return Hash == other.Hash && Cells == other.Cells && Prices == other.Prices &&
           Markets == other.Markets;
  }
  /// Bytes the state holds.
  std::size_t Bytes() const;
};

/// The world's state after its last tick.
TWorldState StateOf(const TWorld& world);

/// Where a world with unchanged parameters ends up: from the tick numbered
/// At (as the tables number ticks) its states repeat with Period ticks (1:
/// at rest, 2: a swing between two pictures, ...), the first such tick and
/// the shortest such period.
struct TSettled {
  std::uint32_t At = 0;
  std::uint32_t Period = 0;
  bool operator==(const TSettled&) const = default;
};

/// Tells exactly when a world settles. After each tick it is given the
/// world; the first tick whose state equals an earlier one's (hashes find
/// the candidates, a full comparison decides) settles it, the earlier tick
/// being the first of the cycle. It keeps the states of the latest ticks
/// within a memory budget, which finds any cycle no longer than they span
/// the moment it closes; a longer cycle is found by the state kept at
/// checkpoints a power of two ticks apart (Brent's method), which gives its
/// period, and the first tick of its cycle is then found by ticking the
/// world again from where the watch began (FirstOfCycle). Nothing is ever
/// claimed that a full comparison did not show.
class TSettling {
 public:
  /// The memory the latest states may take.
  static constexpr std::size_t kBudget = std::size_t{32} << 20;
  /// The fewest and the most of the latest ticks whose states are kept.
  static constexpr std::size_t kFewestKept = 1;
  static constexpr std::size_t kMostKept = 4096;

  /// What a watch has found after a tick: nothing yet, the cycle, or a
  /// cycle longer than the latest states span, of which only the period is
  /// known and a tick (At) at which the world is in it.
  enum class TFind { Nothing, Cycle, LongCycle };
  struct TFound {
    TFind Find = TFind::Nothing;
    TSettled Cycle;
  };

  /// Keeps as many of the latest states as `budget` bytes hold.
  explicit TSettling(std::size_t budget = kBudget) : Budget(budget) {}

  /// Starts watching anew (a setup, or a parameter changed before the tick
  /// numbered `from`: only states from that tick on count).
  void Restart(std::uint32_t from = 0);
  /// The world after the tick numbered `tick` (StepCount() - 1).
  TFound Watch(const TWorld& world, std::uint32_t tick);
  /// Where the world ends up, once found.
  const std::optional<TSettled>& Result() const { return Found; }
  /// Takes where a long cycle was found to begin (FirstOfCycle).
  void Settle(TSettled settled) { Found = settled; }
  /// The tick the watch began at.
  std::uint32_t From() const { return Start; }
  /// How many of the latest states `budget` bytes keep for a world of `stateBytes`.
  static std::size_t Kept(std::size_t stateBytes, std::size_t budget = kBudget);

 private:
  struct TKept {
    std::uint32_t Tick;
    TWorldState State;
  };
  std::size_t Budget;
  std::uint32_t Start = 0;
  std::deque<TKept> Latest;
  std::size_t Capacity = 0;
  // Brent's checkpoint: a state, its tick, and how far the next one is.
  std::optional<TKept> Checkpoint;
  std::uint64_t Power = 1;
  std::optional<TSettled> Found;
};

/// The first tick of a cycle of `period` ticks that the world `first` enters
/// at some tick from `from` on: `first` is the world after the tick numbered
/// `from`, `ahead` the same world `period` ticks further, both ticked with
/// `params` (unchanged from `from` on) until their states agree.
std::uint32_t FirstOfCycle(TWorld& first, TWorld& ahead, std::uint32_t from,
                           const TChoiceParams& params);

/// Where a cycle of `period` ticks begins that a watch, begun at the tick
/// numbered `from`, found too long for the states it keeps (TFind::LongCycle):
/// the run is ticked again from its setup (`def` its world, `first` what its
/// first tick reads, `changes` its schedule's changes, none after `from`),
/// twice, a period apart, until the two agree (FirstOfCycle). With the
/// world at that first tick, and the parameters it ticks with.
struct TCycleStart {
  std::uint32_t At = 0;
  std::unique_ptr<TWorld> World;
  TChoiceParams Params;
};
TCycleStart FindCycleStart(const TWorldDef& def, const TChoiceParams& first,
                           std::span<const TScheduledChange> changes, std::uint32_t from,
                           std::uint32_t period);

/// Where a run ended up: the ticks it ran, where it settled (when it did
/// within them), and over one cycle (over the last tick when it did not
/// settle) each measure's least, most and mean, and the markets that have
/// cells at some tick of it. A world that swings between two pictures may
/// keep markets alive in each that no single tick shows together.
struct TRunOutcome {
  std::uint32_t Ticks = 0;
  std::optional<TSettled> Settled;
  TTickSummary Least;
  TTickSummary Most;
  std::array<double, kMeasureCount> Mean{};  ///< in the table's order
  int Survivors = 0;
};

/// A measure's take over the cycle in `outcome`; NaN for a measure of the
/// cells where no cell buys.
double CycleValue(const TMeasureShape& shape, const TRunOutcome& outcome, TCycleTake take);

/// One tick as a cycle's outcome takes it: its measures, and which markets
/// have cells.
struct TCycleTick {
  TTickSummary Summary;
  std::vector<bool> Buying;
};
TCycleTick CycleTickOf(std::span<const TMarketRow> markets);

/// Takes a cycle's ticks, from its first tick on in order (the mean sums
/// them in that order, so that every front end gets the same bits).
class TCycleTaker {
 public:
  void Take(const TCycleTick& tick);
  /// The cycle's measures and survivors into `outcome`; the mean is the sum
  /// over the ticks divided by their number, kept within the least and most
  /// (where the rounding of the sum would step past them).
  void Into(TRunOutcome& outcome) const;

 private:
  std::size_t Ticks = 0;
  TTickSummary Least;
  TTickSummary Most;
  std::array<double, kMeasureCount> Sum{};
  std::vector<bool> Buying;
};
