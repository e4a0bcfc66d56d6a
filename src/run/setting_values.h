#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "setup_settings.h"
#include "text.h"

// One value of each setting a run takes, read from text the same way wherever
// it is typed: the batch runner's options (each value of a list), run files
// and the window's command line. Numbers use a full stop as decimal separator
// whatever the locale; blanks around a value are allowed.

/// A market count or cell size as typed and as a setup stores it (16 bits).
struct TSetupValue {
  std::string Text;
  std::uint16_t Stored = 0;
};

using platform::kMostQuoted;
using platform::Quoted;

/// The text without the blanks and tabs around it.
std::string_view TrimBlanks(std::string_view text);

/// A whole number written as any decimal whose value is whole ("20", "20.0",
/// "-3.", " 7.00 ", "2e1", "1e+05", as tables written by pandas or R and run
/// files hold whole numbers) as its digits alone ("20", "-3", "7", "20",
/// "100000"); any other text, and a number of more than kMostWholeDigits
/// digits, as it is. Whole settings read their text through it, so "20.0" is
/// 20 wherever a count is typed and "20.5" is refused as not whole.
std::string WholeDigits(std::string_view text);

/// The most digits WholeDigits writes out: more than any whole setting takes.
constexpr long long kMostWholeDigits = 20;

/// A whole number from `min` to `max`, written in any way WholeDigits takes;
/// the reason naming the text as typed when it is not a whole number, or lies
/// outside (however far). Every whole number a user types is read here.
TResult<long long> ReadWholeNumber(std::string_view text, long long min, long long max);

/// Largest drawing area side: beyond it a run's pictures alone would take
/// hundreds of megabytes.
constexpr int kMaxAreaSide = 8192;

/// Refuses `text` as a number when it has two signs ("+-5").
TOutcome CheckSigns(std::string_view text);

/// The value the choice step reads back after `value` was written into a
/// parameter label: the label keeps 15 significant digits, so 0.1 + 0.2 comes
/// back as 0.3. Tables of results report this value, the one the run used.
/// Nothing for a value whose 15 digits round past the largest double.
std::optional<double> LabelledValue(double value);

/// The largest value a parameter label holds.
constexpr double kLargestLabelled = 1.79769313486231e308;

/// A number with a full stop as decimal separator, "-0" as 0. Every real
/// number a user types is read here: one past the largest double, or too
/// close to 0 for one, is refused as such, naming the text as typed.
TResult<double> ReadNumber(std::string_view text);

/// A market count or cell size, read as the window's field reads it (a whole
/// number kept in 16 bits; a note when it is taken modulo 65536).
TResult<TSetupValue> ReadSetupValue(TSetupField field, std::string_view text);
/// The generator's state a setup starts from: a whole number from 0 to 4294967295.
TResult<std::uint32_t> ReadSeed(std::string_view text);
/// A switch: yes for nothing, 1, yes, true or on, no for 0, no, false or
/// off (any case).
TResult<bool> ReadSwitch(std::string_view text);
/// A side of the drawing area in pixels: a whole number from 1 to kMaxAreaSide.
TResult<int> ReadAreaSide(std::string_view text);
/// Returns to scale, as its label holds it (15 significant digits).
TResult<double> ReadScale(std::string_view text);
/// Travel expenses per pixel, 0 or more, as the label holds it.
TResult<double> ReadTravelRate(std::string_view text);
/// Product costs: a whole number, 0 or more.
TResult<int> ReadProdCost(std::string_view text);
