/*
 * Reads the market count and cell size as a setup stores them and words the messages for the user.
 * CheckSetupSettings passes both texts through CheckSetupField to ReadField, which gives a value,
 * a value with a note, or only an error. The two messages are then joined into one. EmptyGridNote
 * covers a separate case, a cell size that is a valid number but too large for the drawing area.
 */
#include "setup_settings.h"

#include <algorithm>

#include "cell.h"
#include "text.h"

namespace {

constexpr const char* kMarketField = "number of markets";
constexpr const char* kCellField = "cell size";

TResult<std::uint16_t> ReadField(const char* field, std::string_view text) {
  const std::string accepts =
      std::string(" Enter a whole number from 1 to 65535 for the ") + field + ".";
  const auto value = platform::TryStrToInt(text);
  if (!value) {
    // Digits beyond what a whole number holds are a number too large, not no number.
    std::string_view digits = text;
    while (!digits.empty() && (digits.front() == ' ' || digits.front() == '\t'))
      digits.remove_prefix(1);
    while (!digits.empty() && (digits.back() == ' ' || digits.back() == '\t'))
      digits.remove_suffix(1);
    // A plus is skipped so that +99999999999 is also called too large.
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    const bool tooLarge =
        !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
    return {std::nullopt, std::string(field) + ": " + platform::Quoted(text) +
                              (tooLarge ? " is far too large." : " is not a whole number.") +
                              accepts};
  }
  // Must come before the reduction below, which would turn -1 into 65535.
  if (*value < 0) {
    return {std::nullopt,
            std::string(field) + ": " + platform::IntToStr(*value) + " is negative." + accepts};
  }
  // Keeps the low 16 bits: 70000 becomes 4464, and 65536 becomes 0, which is why zero is tested
  // after this step and not on the typed number.
  const auto stored = static_cast<std::uint16_t>(static_cast<unsigned>(*value) % 65536u);
  if (stored == 0) {
    const std::string why = *value == 0 ? ": must be at least 1, not 0."
                                        : ": " + platform::IntToStr(*value) +
                                              " is kept in 16 bits as 0; it must be at least 1.";
    return {std::nullopt, std::string(field) + why + accepts};
  }
  // A reduced value is still usable, so it is returned together with a note.
  if (stored != *value) {
    return {stored, std::string(field) + ": " + platform::IntToStr(*value) +
                        " is above 65535 and is taken as " + platform::IntToStr(stored) + "."};
  }
  return {stored, {}};
}

}  // namespace

std::string JoinMessages(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return a + "\n" + b;
}

std::string EmptyGridNote(std::uint16_t cellSize, int width, int height) {
  if (GridCount(width, cellSize) > 0 && GridCount(height, cellSize) > 0) return {};
  // A grid count rounds extent / size, ties to even: one cell needs a size below twice the extent.
  const int largest = 2 * std::min(width, height) - 1;
  // For an area of 100 x 60 the largest size is 119: 60 / 119 rounds to 1, while 60 / 120 is
  // exactly a half and rounds to 0.
  return std::string(kCellField) + ": at " + platform::IntToStr(cellSize) +
         " pixels not a single cell fits the " + platform::IntToStr(width) + " x " +
         platform::IntToStr(height) +
         " pixel drawing area, so the picture stays empty. Cells fit up to " +
         platform::IntToStr(largest) + ".";
}

TResult<std::uint16_t> CheckSetupField(TSetupField field, std::string_view text) {
  return ReadField(field == TSetupField::MarketCount ? kMarketField : kCellField, text);
}

TSetupCheck CheckSetupSettings(std::string_view marketText, std::string_view cellSizeText) {
  // Both fields are read before either is judged, so two bad fields are reported at once.
  const TResult<std::uint16_t> markets = CheckSetupField(TSetupField::MarketCount, marketText);
  const TResult<std::uint16_t> cells = CheckSetupField(TSetupField::CellSize, cellSizeText);
  TSetupCheck check;
  if (!markets.Value || !cells.Value) {
    // Only the errors: a note about a usable field would only distract.
    check.Message = JoinMessages(markets.Value ? std::string() : markets.Message,
                                 cells.Value ? std::string() : cells.Message);
    return check;
  }
  check.Value = TSetupSettings{*markets.Value, *cells.Value};
  check.Message = JoinMessages(markets.Message, cells.Message);
  return check;
}
