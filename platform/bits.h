#pragma once

#include <cstring>
#include <type_traits>

namespace platform {

/// The bits of `from` read as a `To` of the same size (as std::bit_cast, which
/// not every standard library of ours has yet).
template <typename To, typename From>
To BitCast(const From& from) {
  static_assert(sizeof(To) == sizeof(From));
  static_assert(std::is_trivially_copyable_v<To> && std::is_trivially_copyable_v<From>);
  To to;
  std::memcpy(&to, &from, sizeof to);
  return to;
}

}  // namespace platform
