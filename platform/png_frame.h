#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "canvas.h"

/// The pixels of a surface as an 8-bit RGB PNG image, or nothing with the
/// reason in `error`.
std::optional<std::vector<std::uint8_t>> EncodePng(const platform::TSurface& surface,
                                                   std::string& error);

/// Reads a PNG into a surface (as 8-bit RGB); nothing, with the reason in
/// `error`, for data that is not a PNG.
std::optional<platform::TSurface> DecodePng(std::span<const std::uint8_t> png, std::string& error);
