#pragma once

#include <pybind11/pybind11.h>

/// A pandas DataFrame of the columns (NumPy arrays, taken as they are, not
/// copied; its index named `indexName` when given), or the columns themselves
/// where pandas is not installed.
pybind11::object TableOf(const pybind11::dict& columns, const char* indexName = nullptr);
