#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "canvas.h"
#include "result.h"

/// The pixels of a surface as an 8-bit RGB PNG image, or why it cannot be made.
TResult<std::vector<std::uint8_t>> EncodePng(const platform::TSurface& surface);

/// Reads a PNG into a surface (as 8-bit RGB); the reason for data that is not
/// a PNG.
TResult<platform::TSurface> DecodePng(std::span<const std::uint8_t> png);
