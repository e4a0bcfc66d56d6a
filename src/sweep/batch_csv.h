#pragma once

#include <string>

#include "run_csv.h"
#include "sweep.h"

/// The leading columns of a sweep, with the separator that follows them.
std::string SweepColumnsHeader();
/// A run's values for those columns, with the separator that follows them.
std::string SweepColumnsOf(const TSweepRun& run);
