#pragma once

#include <optional>

/// log n for a count n >= 2 as two doubles, Hi + Lo within 2^-100 of it
/// relatively: the part of n^scale that stays when the scale moves.
struct TCountLog {
  double Hi = 0.0;
  double Lo = 0.0;
};

/// The log of a count n >= 2.
TCountLog CountLog(int n);

/// n^scale for a count n >= 2 and a finite scale that is not a whole number,
/// correctly rounded (ties to even): the same double on every build, whatever
/// the C library. `log` is CountLog(n).
double RoundedPower(int n, double scale, const TCountLog& log);

/// The first way of RoundedPower alone: double-double arithmetic, and the
/// result only where its rounding is certain (nearly always).
std::optional<double> FastRoundedPower(double scale, const TCountLog& log);

/// The second alone, for what the first leaves: exact where n^scale is a
/// rational number, multiprecision otherwise, as precise as it takes.
double ExactRoundedPower(int n, double scale);
