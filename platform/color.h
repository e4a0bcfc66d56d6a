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

/// System colours stand for an entry of the desktop's palette: the top bit is
/// set and the entry sits below it. A front end resolves them when it shows a
/// control; nothing draws with them.
enum class TSystemColor : std::uint32_t { BtnHighlight, MenuText };
constexpr TColor clSystemColor = 0x80000000u;
constexpr TColor clBtnHighlight = clSystemColor | static_cast<TColor>(TSystemColor::BtnHighlight);
constexpr TColor clMenuText = clSystemColor | static_cast<TColor>(TSystemColor::MenuText);

constexpr bool IsSystemColor(TColor c) { return (c & clSystemColor) != 0; }
constexpr TSystemColor SystemColorOf(TColor c) {
  return static_cast<TSystemColor>(c & ~clSystemColor);
}

}  // namespace platform
