#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch_options.h"
#include "color.h"
#include "result.h"
#include "run_settings.h"
#include "settling.h"

/// One axis of an outcome map: a setting and its values, from From to To in
/// steps of Step, as a sweep's range "From:To:Step" gives them.
struct TMapAxis {
  TRunSetting Setting = TRunSetting::Scale;
  std::string From;
  std::string To;
  std::string Step;
};

/// What an outcome map colours its points by.
enum class TMapColour { ActiveMarkets, LargestShare, Hhi, Period, SettledAt };

/// The colourings, with their names in links and menus.
struct TMapColourName {
  TMapColour Colour;
  const char* Key;   ///< in a link: "hhi"
  const char* Name;  ///< in a menu: "HHI (most over the cycle)"
};
inline constexpr std::array<TMapColourName, 5> kMapColours = {{
    {TMapColour::ActiveMarkets, "active_markets", "markets with customers (most over the cycle)"},
    {TMapColour::LargestShare, "largest_share", "largest share (most over the cycle)"},
    {TMapColour::Hhi, "hhi", "HHI (most over the cycle)"},
    {TMapColour::Period, "period", "period"},
    {TMapColour::SettledAt, "settled_at", "tick it settled at"},
}};

/// A map of where worlds end up over two settings: every point of the two
/// axes, the other settings as `Base` has them, `Seeds` runs a point (seeds
/// Base.Seed, Base.Seed + 1, ...), each run ticked until it settles, at most
/// `Ticks` ticks.
struct TMapRequest {
  // 32 x 32 points, each a value the window's scroll bars can show.
  TMapAxis X{TRunSetting::Scale, "0.99", "1.3", "0.01"};
  TMapAxis Y{TRunSetting::TravelRate, "0.006", "0.192", "0.006"};
  int Seeds = 1;
  int Ticks = 1000;
  TMapColour Colour = TMapColour::Hhi;
  TRunSettings Base;
};

/// The most runs a map has: the window and the page keep every run's outcome.
inline constexpr std::uint64_t kMostMapRuns = 1'000'000;

/// The settings a map's axis can take: the swept ones but the seed.
bool IsMapAxis(TRunSetting setting);

/// An outcome map: the sweep its request stands for, exactly the one
/// `tomvelar-batch --until-settled --outcomes` runs for it (Command), its
/// runs by point, and each run's outcome row as that sweep writes it. The
/// window and the page compute its runs on their threads and workers.
class TOutcomeMap {
 public:
  /// The map of `request`, with the batch runner's checks and messages; the
  /// reason, naming the axis or value, when it cannot be made.
  static TResult<TOutcomeMap> Make(const TMapRequest& request);

  const TMapRequest& Request() const { return Asked; }
  const TBatchOptions& Options() const { return Sweep; }
  /// The points across and down, and every run.
  std::size_t Columns() const { return XValues.size(); }
  std::size_t Rows() const { return YValues.size(); }
  std::uint64_t Runs() const { return Sweep.Sweep.RunCount(); }
  /// The values along each axis.
  const std::vector<double>& XAxis() const { return XValues; }
  const std::vector<double>& YAxis() const { return YValues; }
  /// The point (column, row) a run belongs to.
  std::pair<std::size_t, std::size_t> PointOf(std::uint64_t run) const;
  /// A point's first run; its seeds are that run and the next Seeds - 1.
  std::uint64_t FirstRunAt(std::size_t column, std::size_t row) const;
  /// A run's settings, as the sweep sets it up.
  TRunSettings SettingsOf(std::uint64_t run) const;

  /// Ticks one run until it settles (at most the map's ticks): its outcome.
  TResult<TRunOutcome> Run(std::uint64_t run) const;
  /// The outcome table's header and a run's row, as the batch runner writes them.
  std::string Header() const;
  std::string Row(std::uint64_t run, const TRunOutcome& outcome) const;
  /// The value a run's outcome has for a colouring (NaN where it has none).
  static double ColourValue(const TRunOutcome& outcome, TMapColour colour);

  /// The batch runner's command for the same sweep, writing `file`.
  std::string Command(const std::string& program, const std::string& file) const;
  /// The request as a link's value ("scale:0.98:1.3:0.01,travel_rate:...,1,1000,hhi").
  std::string LinkValue() const;

 private:
  TMapRequest Asked;
  TBatchOptions Sweep;
  std::vector<double> XValues;
  std::vector<double> YValues;
  std::vector<std::uint64_t> FirstRuns;  ///< by point, row after row
  std::vector<std::uint32_t> Points;     ///< by run / seeds: column + row * columns
};

/// The outcomes of a map's runs as they come in, in any order: what each
/// point is coloured, what hovering it tells, and the whole outcome table
/// once every run is in. Every front end draws its map from one of these.
class TMapTally {
 public:
  explicit TMapTally(const TOutcomeMap& map);

  /// Takes a run's outcome (again: replaces it).
  void Record(std::uint64_t run, TRunOutcome outcome);
  std::uint64_t Done() const { return Recorded; }
  bool Complete() const { return Recorded == Outcomes.size(); }
  const std::optional<TRunOutcome>& OutcomeOf(std::uint64_t run) const { return Outcomes[run]; }

  /// A point's value for `colour`: the mean over its runs done that have one.
  std::optional<double> ValueAt(std::size_t column, std::size_t row, TMapColour colour) const;
  /// The least and most value over the points that have one; (0, 1) for none.
  std::pair<double, double> Range(TMapColour colour) const;
  /// Where a point's value falls in Range (0 to 1, 0.5 when all points are
  /// alike); NaN when it has none.
  double Fraction(std::size_t column, std::size_t row, TMapColour colour) const;
  /// What hovering a point tells: its settings, then each seed's outcome.
  std::string TipAt(std::size_t column, std::size_t row) const;
  /// The outcome table, as the batch runner writes it; empty until complete.
  std::string Table() const;

 private:
  const TOutcomeMap* Map;
  std::vector<std::optional<TRunOutcome>> Outcomes;
  std::uint64_t Recorded = 0;
};

/// A colouring's name in menus and legends.
const char* MapColourName(TMapColour colour);

/// The map's colour for a value `fraction` of the way from the least value
/// shown to the most (0 to 1; NaN: no value, grey): a palette that reads the
/// same in grey and to the colour-blind (viridis), the same in every front end.
platform::TColor MapPalette(double fraction);
/// The same as CSS, "#rrggbb".
std::string MapPaletteCss(double fraction);

/// A run file that sets up `settings`: what a click on a map's point opens.
std::string MapRunFile(const TRunSettings& settings);

/// A map request from a link's value (LinkValue), its other settings
/// `base`; the reason when the value is not one.
TResult<TMapRequest> ReadMapLink(std::string_view value, const TRunSettings& base);
