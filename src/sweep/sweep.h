#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "run_settings.h"
#include "setting_values.h"

/// One run of a sweep: its number and its settings.
struct TSweepRun {
  std::uint64_t Index = 0;
  TRunSettings Settings;
};

/// The values each setting takes, and how often each point repeats with the
/// next seeds. Runs are numbered through the cartesian product of the swept
/// settings in the order of kSweptSettings, the last (the seed) changing
/// fastest: each listed seed S is followed by its repeats S+1, S+2, ...
struct TSweep {
  /// By TRunSetting; a setting that is not swept has one value.
  std::array<std::vector<TSettingValue>, kRunSettingCount> Values = DefaultValues();
  std::uint32_t Repeats = 1;  ///< runs per point (--runs)

  /// The values of one setting.
  std::vector<TSettingValue>& Of(TRunSetting setting) {
    return Values[static_cast<std::size_t>(setting)];
  }
  const std::vector<TSettingValue>& Of(TRunSetting setting) const {
    return Values[static_cast<std::size_t>(setting)];
  }
  /// The drawing area every run has.
  int Width() const { return static_cast<int>(Of(TRunSetting::Width).front().Number); }
  int Height() const { return static_cast<int>(Of(TRunSetting::Height).front().Number); }

  /// Number of runs; 0 when the product does not fit in 64 bits.
  std::uint64_t RunCount() const;
  /// The run with the given index (below RunCount()).
  TSweepRun RunAt(std::uint64_t index) const;

  /// Each setting's one value in the default run.
  static std::array<std::vector<TSettingValue>, kRunSettingCount> DefaultValues();
};

/// Every `Count`-th run starting at `Index` (0 <= Index < Count).
struct TShard {
  std::uint64_t Index = 0;
  std::uint64_t Count = 1;

  /// How many of `runs` runs belong to the shard.
  std::uint64_t Size(std::uint64_t runs) const {
    return Index < runs ? (runs - Index - 1) / Count + 1 : 0;
  }
  /// The run index of the shard's k-th run.
  std::uint64_t RunIndex(std::uint64_t k) const { return Index + k * Count; }
};

/// The most values one setting may take in a sweep.
constexpr std::size_t kMaxSweepValues = 1000000;

/// The items of a comma list, blanks kept ("5, 7" gives "5" and " 7").
std::vector<std::string_view> SplitList(std::string_view text);

/// Refuses an item of the list `text` that cannot be a number of a sweep: a
/// doubled sign ("+-5"), or in a list of several items a leading zero before
/// a digit ("0,05", most likely a decimal comma).
TOutcome CheckListedNumber(std::string_view text, std::string_view item);

/// The message for a list that gives `value` twice.
std::string RepeatedValue(std::string_view text, std::string_view value);

/// A value that `values` holds twice, compared by `key` (what a run uses of
/// it); nothing when each is there once.
template <typename T, typename Key>
std::optional<T> RepeatedIn(const std::vector<T>& values, Key key) {
  std::vector<const T*> order;
  for (const T& value : values) order.push_back(&value);
  const auto less = [&key](const T* a, const T* b) { return key(*a) < key(*b); };
  std::sort(order.begin(), order.end(), less);
  for (std::size_t i = 1; i < order.size(); ++i)
    if (!less(order[i - 1], order[i])) return *order[i];
  return std::nullopt;
}

/// Expands a sweep value: a number, a range "start:stop:step" (step above 0,
/// stop not below start; stop itself is included when the steps reach it up to
/// rounding, and no value passes it), or a comma list of those. Numbers use a
/// full stop as decimal separator whatever the locale. The reason, for anything
/// else and for a list that gives a value twice.
TResult<std::vector<double>> ExpandNumbers(std::string_view text);

/// True when a setting's text asks for more than one value (a list or a range).
bool IsSweepText(std::string_view text);
