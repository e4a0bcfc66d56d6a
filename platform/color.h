#pragma once

#include <cstdint>

namespace platform {

/// A colour as red + 256 * green + 65536 * blue: red sits in the lowest byte.
using TColor = std::uint32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clGreen = 0x008000;
constexpr TColor clWhite = 0xFFFFFF;

/// Builds a colour from its three channels (each 0..255).
constexpr TColor RGB(unsigned red, unsigned green, unsigned blue) {
  return red + 256u * green + 65536u * blue;
}
constexpr unsigned GetRValue(TColor c) { return c & 0xFFu; }
constexpr unsigned GetGValue(TColor c) { return (c >> 8) & 0xFFu; }
constexpr unsigned GetBValue(TColor c) { return (c >> 16) & 0xFFu; }

/// System colours: the desktop front end resolves them from its palette; plain
/// code sees these light-theme values.
enum class TSystemColor { BtnHighlight, MenuText };
constexpr TColor clBtnHighlight = 0xFFFFFF;
constexpr TColor clMenuText = 0x000000;

}  // namespace platform
