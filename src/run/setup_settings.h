#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "result.h"

/// The two settings a setup reads from its edit fields, as stored (16 bits).
struct TSetupSettings {
  std::uint16_t MarketCount = 10;
  std::uint16_t CellSize = 6;
};

/// The outcome of reading the settings: the settings when they can be used,
/// and a message for the user (an error without them, otherwise a note about
/// how a value was taken, or nothing).
using TSetupCheck = TResult<TSetupSettings>;

/// One of the two settings a setup reads from its edit fields.
enum class TSetupField { MarketCount, CellSize };

/// Reads one field's text as a setup does, with the same messages as
/// CheckSetupSettings.
TResult<std::uint16_t> CheckSetupField(TSetupField field, std::string_view text);

/// Reads market count and cell size from their texts. Each must be a whole
/// number; it is stored in 16 bits (modulo 65536), and after that a market
/// count or cell size of 0, or a negative number, cannot be used.
TSetupCheck CheckSetupSettings(std::string_view marketText, std::string_view cellSizeText);

/// Two messages as one, a line apart; either may be empty.
std::string JoinMessages(const std::string& a, const std::string& b);

/// A note for a cell size at which not a single cell fits a drawing area of
/// width x height pixels (the picture stays empty); empty when cells fit.
std::string EmptyGridNote(std::uint16_t cellSize, int width, int height);
