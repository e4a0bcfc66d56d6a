#pragma once

#include <optional>
#include <string>
#include <utility>

/// Why something was not done: what was given cannot be used (a value, an
/// argument, a file's contents), or the machine failed (a write, a read).
/// Programs answer the first with status 2, the second with status 1.
enum class TWhy { Refused, Failed };

/// A value read or made from what a user gave, or why there is none: the one
/// way the program reports a failure (a typed setting, a run file, a command
/// line, a sweep's record, a file written). Message is the reason when there
/// is no value; with a value, a note for the user about how it was taken (a
/// count kept in 16 bits), one a line, or nothing.
template <typename T>
struct TResult {
  std::optional<T> Value;
  std::string Message;
  TWhy Why = TWhy::Refused;  ///< without a value

  /// No value, for `reason`: what was given cannot be used.
  static TResult Refused(std::string reason) { return {std::nullopt, std::move(reason)}; }
  /// No value, for `reason`: reading or writing failed.
  static TResult Failed(std::string reason) {
    return {std::nullopt, std::move(reason), TWhy::Failed};
  }
  explicit operator bool() const { return Value.has_value(); }
};

/// What something that gives no value returns: done (with perhaps a note in
/// Message), or the reason it was not.
struct TDone {};
using TOutcome = TResult<TDone>;

/// Done, with a note for the user when `note` is not empty.
inline TOutcome Done(std::string note = {}) { return {TDone{}, std::move(note)}; }
