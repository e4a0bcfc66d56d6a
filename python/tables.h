#pragma once

#include <pybind11/pybind11.h>

#include <vector>

#include "sweep_table.h"

/// New NumPy columns of `rows` values each, of the types `columns` name
/// (float64 for reals, int64 otherwise), by name, and where their values go.
struct TNewColumns {
  pybind11::dict Arrays;
  std::vector<TColumnValues> Values;
};
TNewColumns NewColumns(const std::vector<TTableColumn>& columns, pybind11::ssize_t rows);

/// A pandas DataFrame of the columns (NumPy arrays, taken as they are, not
/// copied; its index named `indexName` when given; `attrs` in its attrs), or
/// the columns themselves where pandas is not installed.
pybind11::object TableOf(const pybind11::dict& columns, const char* indexName = nullptr,
                         const pybind11::dict& attrs = {});
