/*
 * Turns a run's numbers into the texts shown with it, keeping no state between calls. Both
 * captions walk kSettingShapes in its order and print values through ShortestDotDecimal, so their
 * names and number format agree. PictureCaption takes its tick text from StatusLineOf, so a change
 * of that wording shows in both.
 */
#include "status_line.h"

#include <cmath>

#include "start_options.h"
#include "text.h"

TStatusLine StatusLineOf(std::uint32_t steps, bool running, std::optional<double> perSecond,
                         int active) {
  TStatusLine line;
  // The last tick's number, as the timesteps box and the tables count it.
  line.Tick = steps > 0 ? "tick " + std::to_string(steps - 1) : "tick \u2013";
  if (!running) {
    line.Rate = "stopped";
  } else if (!perSecond) {
    line.Rate = "\u2013 ticks/s";
  } else {
    // Rounding comes before the choice of singular, so 1.4 reads "1 tick/s" and 0.4 reads "0
    // ticks/s".
    const auto rate = std::llround(*perSecond);
    line.Rate = rate == 1 ? "1 tick/s" : std::to_string(rate) + " ticks/s";
  }
  line.Markets =
      active == 1 ? "1 market with customers" : std::to_string(active) + " markets with customers";
  return line;
}

std::string PictureCaption(std::uint32_t steps, const TRunSettings& setup,
                           const TChoiceParams& next) {
  // The copy joins the setup with the next tick's parameters, so that one loop can read both
  // through Value.
  TRunSettings shown = setup;
  shown.Params = next;
  const TRunSettings design;
  std::string setupPart;
  std::string paramsPart;
  for (const TSettingShape& shape : kSettingShapes) {
    const double value = shown.Value(shape.Setting);
    // The drawing area is the form's own: worth saying only where it is not.
    if (!TakenByWindow(shape) && value == design.Value(shape.Setting)) continue;
    std::string& part = shape.Setup ? setupPart : paramsPart;
    // Tests the part, not the loop's position, because a skipped setting must leave no stray
    // comma.
    if (!part.empty()) part += ", ";
    part.append(shape.Caption).append(" ").append(platform::ShortestDotDecimal(value));
  }
  return StatusLineOf(steps, false, std::nullopt, 0).Tick + " \u00b7 " + setupPart + " \u00b7 " +
         paramsPart;
}

std::string PlotCaption(const TRunSchedule& run, std::uint32_t ticks) {
  std::string caption = "Tomvelar: ";
  for (const TSettingShape& shape : kSettingShapes) {
    // No setting is skipped here, so only the first goes without a comma.
    if (shape.Setting != kSettingShapes.front().Setting) caption += ", ";
    caption.append(shape.Caption)
        .append(" ")
        .append(platform::ShortestDotDecimal(run.Start.Value(shape.Setting)));
  }
  if (!run.Changes.empty())
    caption += "; " + std::to_string(run.Changes.size()) +
               (run.Changes.size() == 1 ? " change" : " changes") + " of the parameters";
  return caption + "; ticks 0 to " + std::to_string(ticks) + ".";
}

std::string SeedLine(std::uint32_t seed) { return "seed " + std::to_string(seed); }

std::string ReplayLine(const std::string& name, std::size_t left) {
  return "replaying " + name + ": " + std::to_string(left) + (left == 1 ? " change" : " changes") +
         " to come";
}
