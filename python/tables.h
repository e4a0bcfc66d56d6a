#pragma once

#include <pybind11/pybind11.h>

#include <string_view>

/// The columns of CSV text as a run writes it, by header name, as NumPy
/// arrays: the real-valued columns (price, shares, parameters) as float64 with
/// an empty field as NaN, every other column as int64 when all its fields are
/// whole numbers, float64 otherwise.
pybind11::dict ColumnsOfCsv(std::string_view csv);

/// A pandas DataFrame of the columns (its index named `indexName` when given),
/// or the columns themselves where pandas is not installed.
pybind11::object TableOf(const pybind11::dict& columns, const char* indexName = nullptr);
