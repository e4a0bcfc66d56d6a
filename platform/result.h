#pragma once

#include <optional>
#include <string>
#include <utility>

/// A value read from what a user gave, or why it cannot be used: what every
/// reader of the program's input returns (a typed setting, a run file, a
/// command line, a sweep's record). Message is the reason when there is no
/// value; with a value, a note for the user about how it was taken (a count
/// kept in 16 bits), one a line, or nothing.
template <typename T>
struct TResult {
  std::optional<T> Value;
  std::string Message;

  /// No value, for `reason`.
  static TResult Refused(std::string reason) { return {std::nullopt, std::move(reason)}; }
  explicit operator bool() const { return Value.has_value(); }
};
