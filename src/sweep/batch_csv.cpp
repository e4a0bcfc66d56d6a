#include "batch_csv.h"

std::string SweepColumnsHeader() {
  std::string header = "run,";
  for (const TRunSetting setting : kSweptSettings)
    header += std::string(SettingName(setting)) + ",";
  return header;
}

std::string SweepColumnsOf(const TSweepRun& run) {
  std::string out;
  AppendCsvRow(out, "", run.Index, run.Markets.Stored, run.CellSize.Stored, run.Scale,
               run.TravelRate, run.ProdCost, run.Seed);
  out.back() = ',';  // the row goes on
  return out;
}
