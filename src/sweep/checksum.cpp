/*
 * Wraps xxHash's streaming state behind a pointer, so that the library stays out of the header,
 * and converts hashes to and from fixed-width text.
 */
#include "checksum.h"

#include <charconv>

#define XXH_INLINE_ALL
#include <xxhash.h>

struct TChecksum::TState {
  XXH3_state_t Hash;
};

TChecksum::TChecksum() : State(std::make_unique<TState>()) {
  XXH3_INITSTATE(&State->Hash);
  XXH3_64bits_reset(&State->Hash);
}

TChecksum::~TChecksum() = default;
// A moved-from checksum holds no state and must be assigned to before it is used again.
TChecksum::TChecksum(TChecksum&&) noexcept = default;
TChecksum& TChecksum::operator=(TChecksum&&) noexcept = default;

void TChecksum::Add(std::string_view bytes) {
  if (!bytes.empty()) XXH3_64bits_update(&State->Hash, bytes.data(), bytes.size());
}

std::uint64_t TChecksum::Value() const { return XXH3_64bits_digest(&State->Hash); }

std::uint64_t TChecksum::ValueWith(std::string_view more) const {
  if (more.empty()) return Value();
  // Hashing goes on in a copy, so the running state can still take other bytes.
  TState copy = *State;
  XXH3_64bits_update(&copy.Hash, more.data(), more.size());
  return XXH3_64bits_digest(&copy.Hash);
}

std::string TChecksum::Text(std::uint64_t value) {
  std::string text(16, '0');
  // Fills from the last digit backwards, so 0x1f gives fourteen zeros and then "1f".
  for (std::size_t i = 16; i-- > 0; value >>= 4) text[i] = "0123456789abcdef"[value & 0xF];
  return text;
}

std::optional<std::uint64_t> TChecksum::FromText(std::string_view text) {
  // Exactly 16 checked digits always fit 64 bits, so from_chars below cannot fail.
  if (text.size() != 16 || text.find_first_not_of("0123456789abcdef") != std::string_view::npos)
    return std::nullopt;
  std::uint64_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value, 16);
  return value;
}

std::uint64_t TChecksum::Of(std::string_view bytes) {
  return XXH3_64bits(bytes.data(), bytes.size());
}
