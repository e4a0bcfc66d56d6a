#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "market_stats.h"

/// What the tables, plots and maps tell of a world after a tick.
enum class TMeasure : std::uint8_t { ActiveMarkets, LargestShare, Hhi, MeanPrice };

/// How many measures a tick has.
inline constexpr std::size_t kMeasureCount = 4;

/// The values a measure can take, as a merge checks its fields.
enum class TMeasureRange : std::uint8_t {
  Markets,  ///< a whole number from 0 to the most markets a run can have
  Share,    ///< a real from 0 to 1
  Cost,     ///< a real, 0 or more
};

/// How a measure is told over the final cycle of a run, each a column of
/// the outcome table named by the measure and the take's suffix: its least
/// and most at a tick of the cycle, and its mean over the cycle's ticks (a
/// real number, whatever the measure).
enum class TCycleTake : std::uint8_t { Least, Most, Mean };

/// Every take over a cycle, in the order of the outcome table's columns.
inline constexpr std::array<TCycleTake, 3> kCycleTakes = {TCycleTake::Least, TCycleTake::Most,
                                                          TCycleTake::Mean};

/// A take's column suffix: "_min", "_max", "_mean".
constexpr std::string_view TakeSuffix(TCycleTake take) {
  switch (take) {
    case TCycleTake::Least:
      return "_min";
    case TCycleTake::Most:
      return "_max";
    case TCycleTake::Mean:
      return "_mean";
  }
  return "";
}

/// What a measure is, and how each table, plot and map shows it. Every list
/// of measures in the program (CSV columns and their types, usage texts, the
/// merge's checks, outcome columns, Python's columns, the plots, the page's
/// numbers of an outcome) is made from the table of these.
struct TMeasureShape {
  TMeasure Measure;
  /// Its column in the summary rows, and its key in the lesson: "hhi".
  std::string_view Name;
  /// What it tells, in one sentence, for help texts and docs.
  std::string_view Meaning;
  /// How it is computed from a tick's markets.
  std::string_view Formula;
  /// A real number, else a whole one (and its column holds them so).
  bool Real;
  /// Meaningful only where some cell buys: empty in the CSV, NaN in tables,
  /// when no cell does.
  bool OfCells;
  /// Its values, as a merge checks them.
  TMeasureRange Range;
  /// Its value in a tick's summary, and the value put back (an outcome
  /// handed between the page's workers).
  double (*Get)(const TTickSummary& summary);
  void (*Set)(TTickSummary& summary, double value);
  /// The colour of its plot in the window and the page: 0xRRGGBB.
  std::uint32_t Colour;
  /// The values its plot's axis always reaches.
  std::optional<double> Floor;
  std::optional<double> Ceiling;
};

namespace measure_shapes {

// A measure kept in a member of TTickSummary.
template <auto Member>
double Get(const TTickSummary& summary) {
  return static_cast<double>(summary.*Member);
}
template <auto Member>
void Set(TTickSummary& summary, double value) {
  auto& place = summary.*Member;
  place = static_cast<std::remove_reference_t<decltype(place)>>(value);
}

}  // namespace measure_shapes

/// Every measure once, in the order of the summary's columns. Plot titles,
/// axes and what a measure shows are the lesson's, under its name.
inline constexpr std::array<TMeasureShape, kMeasureCount> kMeasureShapes = {{
    {.Measure = TMeasure::ActiveMarkets,
     .Name = "active_markets",
     .Meaning = "the number of markets that some cell buys from after the tick",
     .Formula = "count of markets with cells > 0",
     .Real = false,
     .OfCells = false,
     .Range = TMeasureRange::Markets,
     .Get = measure_shapes::Get<&TTickSummary::ActiveMarkets>,
     .Set = measure_shapes::Set<&TTickSummary::ActiveMarkets>,
     .Colour = 0x1f5fa8,
     .Floor = 0.0,
     .Ceiling = std::nullopt},
    {.Measure = TMeasure::LargestShare,
     .Name = "largest_share",
     .Meaning = "the share of all buying cells that the biggest market serves",
     .Formula = "max(cells) / sum(cells)",
     .Real = true,
     .OfCells = true,
     .Range = TMeasureRange::Share,
     .Get = measure_shapes::Get<&TTickSummary::LargestShare>,
     .Set = measure_shapes::Set<&TTickSummary::LargestShare>,
     .Colour = 0xc83c1e,
     .Floor = 0.0,
     .Ceiling = 1.0},
    {.Measure = TMeasure::Hhi,
     .Name = "hhi",
     .Meaning = "the Herfindahl-Hirschman index of concentration of the cells among markets",
     .Formula = "sum of (cells / sum(cells))^2 over the markets",
     .Real = true,
     .OfCells = true,
     .Range = TMeasureRange::Share,
     .Get = measure_shapes::Get<&TTickSummary::Hhi>,
     .Set = measure_shapes::Set<&TTickSummary::Hhi>,
     .Colour = 0x148c3c,
     .Floor = 0.0,
     .Ceiling = 1.0},
    {.Measure = TMeasure::MeanPrice,
     .Name = "mean_price",
     .Meaning = "the price a buying cell's market asks, averaged over the buying cells",
     .Formula = "sum(cells * price) / sum(cells)",
     .Real = true,
     .OfCells = true,
     .Range = TMeasureRange::Cost,
     .Get = measure_shapes::Get<&TTickSummary::MeanPrice>,
     .Set = measure_shapes::Set<&TTickSummary::MeanPrice>,
     .Colour = 0x8232aa,
     .Floor = std::nullopt,
     .Ceiling = std::nullopt},
}};

/// True when the table holds each measure once, at the place of its value
/// (a count raised without its entry leaves a nameless one).
constexpr bool MeasuresInOrder() {
  for (std::size_t i = 0; i < kMeasureShapes.size(); ++i)
    if (static_cast<std::size_t>(kMeasureShapes[i].Measure) != i || kMeasureShapes[i].Name.empty())
      return false;
  return true;
}
static_assert(MeasuresInOrder(), "every measure once, in the order of TMeasure");

/// The measure's shape.
constexpr const TMeasureShape& ShapeOf(TMeasure measure) {
  return kMeasureShapes[static_cast<std::size_t>(measure)];
}

/// Every measure, in the table's order.
inline constexpr std::array<TMeasure, kMeasureCount> kMeasures = [] {
  std::array<TMeasure, kMeasureCount> measures{};
  for (std::size_t k = 0; k < kMeasureCount; ++k) measures[k] = kMeasureShapes[k].Measure;
  return measures;
}();

/// How many columns of the outcome table tell the measures over the cycle.
inline constexpr std::size_t kCycleMeasureColumns = kMeasureCount * kCycleTakes.size();

/// The measure's value in a tick's summary; NaN for a measure of the cells
/// where no cell buys.
double MeasureValue(const TMeasureShape& shape, const TTickSummary& summary);

/// The measure's column for a take over the cycle: "hhi_min".
std::string CycleColumn(const TMeasureShape& shape, TCycleTake take);

/// The measures' columns joined by commas: "active_markets,...,mean_price".
std::string MeasureColumns();
/// The columns of the measures over the cycle, joined by commas, each
/// measure's takes together: "active_markets_min,active_markets_max,
/// active_markets_mean,...".
std::string CycleMeasureColumns();

/// Whether a column of the summary or the outcome table that tells a measure
/// holds reals; nothing for a column that tells none.
std::optional<bool> MeasureColumnIsReal(std::string_view column);
