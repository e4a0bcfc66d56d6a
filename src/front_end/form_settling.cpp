/*
 * Restarts the watch at a setup or parameter change, feeds it ticks until a result stands, and
 * lets FindCycleStart place a cycle reported as long.
 */
#include "form_settling.h"

#include "run_journal.h"
#include "world.h"

void TFormSettling::SetUp() {
  Watch.Restart(0);
  Revision = 0;
}

void TFormSettling::Ticked(const TWorld& world, const TRunJournal& journal) {
  const std::uint32_t tick = world.StepCount() - 1;
  // A parameter that changed for this tick: what came before no longer
  // tells where the world goes from here.
  if (journal.Revision() != Revision) {
    Revision = journal.Revision();
    // A revision whose last change is not for this tick is noted without restarting the watch.
    if (!journal.Changes().empty() && journal.Changes().back().Tick == tick) Watch.Restart(tick);
  }
  // A result stands until the next restart, so later ticks skip the search.
  if (Watch.Result()) return;
  const TSettling::TFound found = Watch.Watch(world, tick);
  if (found.Find != TSettling::TFind::LongCycle) return;
  const TRunSchedule& run = journal.Schedule();
  Watch.Settle(
      {FindCycleStart(world.Def(), run.Start.Params, run.Changes, Watch.From(), found.Cycle.Period)
           .At,
       found.Cycle.Period});
}

std::string SettledLine(const std::optional<TSettled>& settled) {
  if (!settled) return {};
  return "settled at tick " + std::to_string(settled->At) + ", period " +
         std::to_string(settled->Period);
}
