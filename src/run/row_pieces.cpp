/*
 * Computes a run on demand and hands out its CSV text in pieces. Open checks the numbers and sets
 * up the world, the constructor puts the header in Piece, and Next then ticks the run on, adding
 * rows to that same string, which it reuses between calls.
 */
#include "row_pieces.h"

#include "run_csv.h"

TRowPieces::TRowPieces(TRunWorld run, std::vector<TScheduledChange> changes, int ticks, int every,
                       TTickRows kind)
    : Run(std::move(run)), Changes(std::move(changes)), Kind(kind) {
  // Made only once Run and Changes are filled: the ticker works over these members, not the
  // moved-from parameters.
  Ticker.emplace(Run, Changes, ticks, every);
  Piece = TicksHeader("", kind == TTickRows::Summary);
}

TResult<std::unique_ptr<TRowPieces>> TRowPieces::Open(const TRunSchedule& schedule, int ticks,
                                                      int every, TTickRows kind) {
  using TOpened = TResult<std::unique_ptr<TRowPieces>>;
  if (ticks < 0) return TOpened::Refused("ticks: must be 0 or more, not " + std::to_string(ticks));
  if (every < 1) return TOpened::Refused("every: must be at least 1, not " + std::to_string(every));
  TResult<TRunWorld> run = SetUpWorld(schedule.Start);
  if (!run) return TOpened::Refused(run.Message);
  return {std::unique_ptr<TRowPieces>(
              new TRowPieces(std::move(*run.Value), schedule.Changes, ticks, every, kind)),
          {}};
}

std::string_view TRowPieces::Next(std::size_t bytes, std::chrono::steady_clock::duration budget) {
  // What the last call gave is the caller's until now; the header waits in
  // Piece for the first call.
  if (Handed) Piece.clear();
  Handed = true;
  const auto end = std::chrono::steady_clock::now() + budget;
  while (!Over && Piece.size() < bytes) {
    if (!Ticker->Tick()) {
      Over = true;
      break;
    }
    AppendTickRows(*Ticker, Kind, "", Piece);
    // Tested after a tick, so even a spent budget lets the run move on by one.
    if (std::chrono::steady_clock::now() >= end) break;
  }
  // Noticed along with the last rows, so Finished() needs no further, empty piece; with 0 ticks
  // the header alone ends the run.
  if (Ticker->TicksDone() == Ticker->TicksInAll()) Over = true;
  return Piece;
}
