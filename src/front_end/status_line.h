#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "run_schedule.h"
#include "run_settings.h"

/// What the status line says of a run, as every front end shows it.
struct TStatusLine {
  std::string Tick;     ///< the last tick's number ("tick 41"), "tick –" before the first
  std::string Rate;     ///< "12 ticks/s", "1 tick/s", "– ticks/s" before a measure, or "stopped"
  std::string Markets;  ///< "3 markets with customers", "1 market with customers"
};

/// The status line of a run that has made `steps` ticks, runs or not, ticks
/// `perSecond` (nothing before it is measured) and has `active` markets with
/// customers.
TStatusLine StatusLineOf(std::uint32_t steps, bool running, std::optional<double> perSecond,
                         int active);

/// The status line's seed ("seed 7"), and while a run file is replayed what
/// is left of it ("replaying run.csv: 3 changes to come", "1 change").
std::string SeedLine(std::uint32_t seed);
std::string ReplayLine(const std::string& name, std::size_t left);

/// What the large picture says under the map for the audience: the last
/// tick, the setup and the parameters the next tick uses, each setting by
/// its caption ("tick 41 · markets 10, cell size 6, seed 0 · scale 1.1,
/// travel rate 0.05, product cost 100"); the drawing area only where it is
/// not the design's.
std::string PictureCaption(std::uint32_t steps, const TRunSettings& setup,
                           const TChoiceParams& next);

/// What a saved plot's caption says of its run: every setting it started
/// with, its changes of the parameters and its ticks ("Tomvelar: markets 10,
/// ...; 1 change of the parameters; ticks 0 to 6.").
std::string PlotCaption(const TRunSchedule& run, std::uint32_t ticks);
