#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "settling.h"

class TRunJournal;
class TWorld;

/// Where the form's world ends up, watched tick by tick while it runs: its
/// setup and every change of a parameter start the watch anew; a cycle too
/// long for the states kept is placed by ticking the journal's run again.
/// The window and the page tell it in their status lines.
class TFormSettling {
 public:
  explicit TFormSettling(std::size_t budget = TSettling::kBudget) : Watch(budget) {}

  /// A world was set up.
  void SetUp();
  /// The world ticked; `journal` already has the tick (TRunJournal::Ticked).
  void Ticked(const TWorld& world, const TRunJournal& journal);
  /// Where the world has settled, once known (since the latest change).
  const std::optional<TSettled>& Settled() const { return Watch.Result(); }

 private:
  TSettling Watch;
  std::uint64_t Revision = 0;  ///< the journal's when last watched
};

/// What the status line says of it: "settled at tick 47, period 1", or
/// nothing while it is not known.
std::string SettledLine(const std::optional<TSettled>& settled);
