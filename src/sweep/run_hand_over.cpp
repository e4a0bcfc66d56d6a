/*
 * Carries rows from computing threads to a writing thread in run order, using one slot per run. A
 * run is claimed in TakeRun, fills its slot through HandOver and is closed by Finish, while
 * NextPiece empties the slot at Turn and moves Turn on after a finished run. One mutex guards the
 * slots and counters, and all waiting threads share one condition variable, each testing its own
 * condition.
 */
#include "run_hand_over.h"

TRunHandOver::TRunHandOver(std::uint64_t first, std::uint64_t end, std::uint64_t ahead,
                           TStreamLimits limits)
    : End(end), Ahead(ahead), Limits(limits), NextRun(first), Turn(first) {}

std::optional<std::uint64_t> TRunHandOver::TakeRun() {
  std::unique_lock lock(Mutex);
  // With Turn 5 and Ahead 3, runs 5, 6 and 7 may be taken; run 8 waits until Turn is 6.
  Changed.wait(lock, [&] { return Stopped || NextRun >= End || NextRun < Turn + Ahead; });
  if (Stopped || NextRun >= End) return std::nullopt;
  Slots[NextRun];
  return NextRun++;
}

bool TRunHandOver::HandOver(std::uint64_t run, std::string& rows, bool last) {
  if (Stopping.load(std::memory_order_relaxed)) return false;
  if (!last && rows.size() < Limits.Piece) return true;
  std::unique_lock lock(Mutex);
  // The reference stays valid across the wait: std::map keeps its nodes in place, and a slot is
  // erased only after Finish marks it done.
  TSlot& slot = Slots[run];
  Changed.wait(lock, [&] { return Stopped || run == Turn || slot.Rows.size() < Limits.Held; });
  if (Stopped) return false;
  slot.Rows += rows;
  rows.clear();
  Changed.notify_all();
  return true;
}

void TRunHandOver::Finish(std::uint64_t run, std::string cells, std::string error) {
  {
    std::lock_guard lock(Mutex);
    TSlot& slot = Slots[run];
    slot.Cells = std::move(cells);
    slot.Error = std::move(error);
    slot.Done = true;
  }
  Changed.notify_all();
}

std::optional<TRunPiece> TRunHandOver::NextPiece(std::chrono::milliseconds wait) {
  std::unique_lock lock(Mutex);
  const auto ready = [&] {
    const auto slot = Slots.find(Turn);
    return slot != Slots.end() && (slot->second.Done || !slot->second.Rows.empty());
  };
  if (Turn >= End || !Changed.wait_for(lock, wait, ready)) return std::nullopt;
  const auto slot = Slots.find(Turn);
  TRunPiece piece;
  piece.Run = Turn;
  piece.Rows = std::move(slot->second.Rows);
  piece.Last = slot->second.Done;
  // A moved-from string has unspecified contents, so clear it lest old rows go out twice.
  slot->second.Rows.clear();
  if (piece.Last) {
    piece.Cells = std::move(slot->second.Cells);
    piece.Error = std::move(slot->second.Error);
    Slots.erase(slot);
    ++Turn;
  }
  Changed.notify_all();  // the run may hand over its next piece, or a new run start
  return piece;
}

bool TRunHandOver::AllWritten() const {
  std::lock_guard lock(Mutex);
  return Turn >= End;
}

void TRunHandOver::Stop() {
  {
    std::lock_guard lock(Mutex);
    Stopped = true;
    Stopping = true;
  }
  Changed.notify_all();
}
