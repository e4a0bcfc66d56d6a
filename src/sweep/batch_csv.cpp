/*
 * Builds a sweep's leading CSV columns; header and rows both walk kSweptSettings in order, so they
 * stay aligned, and both end with a comma for what follows.
 */
#include "batch_csv.h"

#include "run_csv.h"

std::string SweepColumnsHeader() {
  std::string header = "run,";
  for (const TRunSetting setting : kSweptSettings) {
    header += SettingName(setting);
    header += ',';
  }
  return header;
}

std::string SweepColumnsOf(const TSweepRun& run) {
  std::string out = std::to_string(run.Index);
  for (const TRunSetting setting : kSweptSettings) {
    out += ',';
    AppendSettingValue(out, setting, run.Settings.Value(setting));
  }
  out += ',';  // the row goes on
  return out;
}
