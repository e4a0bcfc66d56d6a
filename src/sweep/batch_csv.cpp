#include "batch_csv.h"

std::string SweepColumnsHeader() {
  return "run,markets,cell_size,scale,travel_rate,prod_cost,seed,";
}

std::string SweepColumnsOf(const TSweepRun& run) {
  std::string out;
  AppendCsvRow(out, "", run.Index, run.Markets.Stored, run.CellSize.Stored, run.Scale,
               run.TravelRate, run.ProdCost, run.Seed);
  out.back() = ',';  // the row goes on
  return out;
}
