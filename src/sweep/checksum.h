#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

/// A running hash of bytes (xxHash's XXH3, 64 bits): what a sweep's record
/// keeps of each file it counts, so that a resume or a merge takes only
/// bytes that are the ones its shard wrote. Bytes added in pieces hash as
/// the same bytes added at once.
class TChecksum {
 public:
  TChecksum();
  ~TChecksum();
  TChecksum(TChecksum&&) noexcept;
  TChecksum& operator=(TChecksum&&) noexcept;

  /// Adds the bytes after those added so far.
  void Add(std::string_view bytes);
  /// The hash of every byte added so far.
  std::uint64_t Value() const;
  /// The hash those bytes would have with `more` added, leaving this one as it is.
  std::uint64_t ValueWith(std::string_view more) const;

  /// A hash as records write it: 16 lower-case hexadecimal digits.
  static std::string Text(std::uint64_t value);
  /// Reads Text's form; nothing for anything else.
  static std::optional<std::uint64_t> FromText(std::string_view text);
  /// The hash of `bytes` alone.
  static std::uint64_t Of(std::string_view bytes);

 private:
  struct TState;
  std::unique_ptr<TState> State;
};
