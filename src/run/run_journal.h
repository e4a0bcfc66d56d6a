#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "run_schedule.h"

class TMovePlate;

/// The three parameters a run can change while it ticks.
enum class TRunParameter { Scale, TravelRate, ProdCost };

/// Every parameter, in the order of the form's parameter box.
inline constexpr std::array<TRunParameter, 3> kRunParameters = {
    TRunParameter::Scale, TRunParameter::TravelRate, TRunParameter::ProdCost};

/// The parameter as one of the run's settings.
TRunSetting SettingOf(TRunParameter parameter);
/// The parameter's name in tables and run files: scale, travel_rate, prod_cost.
const char* ParameterName(TRunParameter parameter);
/// The parameter's name for people: "scale", "travel rate", "product cost".
const char* ParameterCaption(TRunParameter parameter);

/// A parameter's value as the choice step reads it from its label, and the
/// label's text with a full stop as decimal separator whatever the locale
/// ("1.05"): the text reads back to exactly the value.
struct TParameterValue {
  double Value = 0.0;
  std::string Text;
  bool operator==(const TParameterValue&) const = default;
};

/// What a run was set up from.
struct TRunSetup {
  std::string MarketsTyped;  ///< the fields' texts at the setup
  std::string CellSizeTyped;
  std::uint16_t Markets = 0;  ///< as stored (16 bits)
  std::uint16_t CellSize = 0;
  std::uint32_t Seed = 0;  ///< the generator's state the setup started from
  int Width = 0;           ///< the drawing area
  int Height = 0;
  /// The parameters in the labels when the run was set up, by kRunParameters.
  std::array<TParameterValue, 3> Parameters;
};

/// A change of one parameter, from the first tick that uses the new value.
/// A change from tick 0 on was made before the first tick.
struct TParameterChange {
  std::uint32_t Tick = 0;  ///< counted from 0, as the timesteps box counts
  TRunParameter Parameter = TRunParameter::Scale;
  TParameterValue Value;
};

/// The current run's setup and the changes of its parameters, in tick order.
/// It watches what each tick really used (the labels after the tick still
/// hold what the tick read), so every way of moving a parameter is caught:
/// several moves before one tick leave only the last, and a move back to the
/// value in effect leaves no change.
class TRunJournal {
 public:
  /// A run was set up: remembers its settings and forgets the changes.
  void SetUp(const TMovePlate& plate);
  /// A tick was done: records each parameter it used that differs from the
  /// value in effect before it.
  void Ticked(const TMovePlate& plate);

  /// True once a run was set up.
  bool HasRun() const { return Started; }
  const TRunSetup& Setup() const { return Settings; }
  const std::vector<TParameterChange>& Changes() const { return Moves; }
  /// The value the latest tick used (the setup's before the first tick).
  const TParameterValue& InEffect(TRunParameter parameter) const;
  /// Grows with every setup and every change, so that a view can tell when
  /// to show the journal again.
  std::uint64_t Revision() const { return Revisions; }

 private:
  bool Started = false;
  TRunSetup Settings;
  std::array<TParameterValue, 3> Current;
  std::vector<TParameterChange> Moves;
  std::uint64_t Revisions = 0;
};

/// The journal's run as a schedule that reproduces it: the setup values as
/// stored, the parameters the first tick used, and the later changes. Every
/// setting counts as given.
TRunSchedule ScheduleOf(const TRunJournal& journal);
