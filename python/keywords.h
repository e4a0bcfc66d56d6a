#pragma once

#include <pybind11/pybind11.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch_options.h"
#include "interrupt.h"

/// What a keyword of run() sets in a request for runs (a setting, `runs`,
/// `ticks`, `every`, `jobs` or `schedule`); nothing for a keyword it does not
/// know.
std::optional<TRequestKey> FieldOfKeyword(std::string_view keyword);

/// A Python number as the batch runner reads it from the command line: whole
/// numbers in full, others in the shortest form that reads back to the same
/// double. NumPy scalars count as numbers. Throws TypeError, naming `keyword`,
/// for anything else.
std::string NumberText(pybind11::handle value, std::string_view keyword);

/// True for a list, tuple, range, NumPy array (of one dimension or more),
/// iterator or other iterable that is no string, mapping or set.
bool IsValueList(pybind11::handle value);

/// As NumberText, and also what IsValueList takes, of numbers (a comma
/// list), or a string, passed on as typed (a range "start:stop:step").
/// Throws ValueError, naming `keyword`, for an empty list and for more
/// values than a sweep takes of one setting: a range or an array at once by
/// its size, an iterator once it has given that many.
std::string SweepText(pybind11::handle value, std::string_view keyword);

/// Checks a request with the batch runner's own checks, its messages naming
/// keywords, and reads its run file with `readRunFile` (by default so that
/// Ctrl-C stops it). Throws ValueError with the message when it cannot be
/// used, or Python's exception that stopped the read; turns its notes (a
/// count taken modulo 65536) into warnings.
TBatchOptions OptionsOf(const TSweepRequest& request,
                        const TRunFileReader& readRunFile = ReadRunFileInterruptibly);
