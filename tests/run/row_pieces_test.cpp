#include "row_pieces.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "run_csv.h"
#include "run_file.h"
#include "run_ticks.h"

namespace {

// A run with changes of its parameters on the way, as a save of the page has.
TRunSchedule ScheduleOf(const std::string& text) {
  const TRunFileRead read = ParseRunFile(text, "the run");
  EXPECT_TRUE(read) << read.Message;
  return *read.Value;
}

std::string WholeRows(const TRunSchedule& schedule, int ticks, TTickRows kind) {
  TResult<TRunWorld> run = SetUpWorld(schedule.Start);
  std::string rows = TicksHeader("", kind == TTickRows::Summary);
  TickRows(*run.Value, schedule.Changes, ticks, 1, kind, "", rows,
           [](std::string&) { return true; });
  return rows;
}

// However small its pieces, a save in pieces is the whole rows, each piece
// ending at a tick's end; the last piece says it is the last.
TEST(RowPieces, JoinedTheyAreTheWholeRows) {
  const TRunSchedule schedule = ScheduleOf(
      "tick,parameter,value\n0,markets,12\n0,cell_size,9\n0,seed,4\n3,scale,1.2\n7,travel_rate,0."
      "1\n");
  for (const TTickRows kind : {TTickRows::Markets, TTickRows::Summary})
    for (const std::size_t bytes : {std::size_t{1}, std::size_t{300}, std::size_t{1} << 20})
      for (const int ticks : {0, 1, 12}) {
        auto pieces = TRowPieces::Open(schedule, ticks, 1, kind);
        ASSERT_TRUE(pieces) << pieces.Message;
        std::string joined;
        int count = 0;
        while (!(*pieces.Value)->Finished()) {
          const std::string_view piece = (*pieces.Value)->Next(bytes, std::chrono::hours(1));
          EXPECT_TRUE(piece.empty() || piece.back() == '\n');
          joined += piece;
          ASSERT_LT(++count, 1000) << "the pieces never end";
        }
        EXPECT_EQ(joined, WholeRows(schedule, ticks, kind))
            << "pieces of " << bytes << " bytes, " << ticks << " ticks";
        EXPECT_EQ((*pieces.Value)->TicksDone(), ticks);
      }
}

TEST(RowPieces, ARunThatCannotBeSetUpIsRefused) {
  TRunSchedule schedule = ScheduleOf("tick,parameter,value\n0,markets,3\n");
  schedule.Start.Markets = {"0", 0};
  const auto pieces = TRowPieces::Open(schedule, 5, 1, TTickRows::Markets);
  EXPECT_FALSE(pieces);
  EXPECT_NE(pieces.Message.find("number of markets"), std::string::npos) << pieces.Message;
}

}  // namespace
