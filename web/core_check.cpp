// Runs one world as tomvelar-batch runs it and prints the same tables, so
// that the core on WebAssembly can be held against the desktop's bit for bit:
//
//   node core_check.js rows RUNFILE TICKS      the per-market rows
//   node core_check.js summary RUNFILE TICKS   the summary rows
//   node core_check.js cells RUNFILE TICKS     the grid after the last tick
//   node core_check.js frame RUNFILE TICKS     the picture --frame writes, as
//                                              text (PPM P3), pixel by pixel
//   node core_check.js labels                  every scroll bar position's label

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "bitmap.h"
#include "run_csv.h"
#include "run_file.h"
#include "run_settings.h"
#include "run_ticks.h"

namespace {

int Fail(const std::string& message) {
  std::cerr << "core_check: " << message << '\n';
  return 2;
}

// Every label each parameter's scroll bar shows, one a line.
void PrintLabels() {
  for (const TRunSetting parameter : kParameters) {
    const TSettingShape& bar = ShapeOf(parameter);
    for (int p = bar.BarMin; p <= bar.BarMax; ++p)
      std::cout << bar.Name << ',' << p << ',' << bar.BarText(p) << '\n';
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "labels") {
    PrintLabels();
    return 0;
  }
  if (argc != 4) return Fail("usage: rows|summary|cells|frame RUNFILE TICKS, or labels");
  const TRunFileRead read = ReadRunFile(argv[2]);
  if (!read) return Fail(read.Message);
  TResult<TRunWorld> run = SetUpWorld(read.Value->Start);
  if (!run) return Fail(run.Message);
  const TWorld& world = *run.Value->World;
  const int ticks = std::atoi(argv[3]);
  std::string rows = mode == "cells" ? "" : TicksHeader("", mode == "summary");
  const bool cells = mode == "cells" || mode == "frame";
  const auto print = [cells](std::string& made) {
    if (!cells) std::cout << made;
    made.clear();
    return true;
  };
  TickRows(*run.Value, read.Value->Changes, ticks, 1,
           mode == "summary" ? TTickRows::Summary : TTickRows::Markets, "", rows, print);
  if (mode == "cells") {
    std::string grid = CellsHeader("");
    AppendCellRows(grid, "", world);
    std::cout << grid;
  }
  if (mode == "frame") {
    platform::TBitmap picture(world.Def().Width, world.Def().Height);
    world.DrawPicture(picture.Canvas());
    const platform::TSurface& frame = picture.Data();
    std::cout << "P3\n" << frame.Width() << ' ' << frame.Height() << "\n255\n";
    for (int y = 0; y < frame.Height(); ++y)
      for (int x = 0; x < frame.Width(); ++x) {
        const platform::TColor c = frame.Pixel(x, y);
        std::cout << platform::GetRValue(c) << ' ' << platform::GetGValue(c) << ' '
                  << platform::GetBValue(c) << '\n';
      }
  }
  return 0;
}
