/*
 * Reads an address such as world:ticks=50 into settings and a tick count, refusing at the first
 * bad part, then runs that world without a window and draws it.
 */
#include "lesson_picture.h"

#include <charconv>
#include <set>
#include <string>

#include "run_ticks.h"

TResult<TLessonPicture> ReadLessonPicture(std::string_view address) {
  using TRead = TResult<TLessonPicture>;
  constexpr std::string_view kScheme = "world:";
  if (!address.starts_with(kScheme))
    return TRead::Refused(std::string(address) + ": a lesson's picture starts with world:");
  address.remove_prefix(kScheme.size());
  TLessonPicture picture;
  std::set<std::string, std::less<>> named;
  while (!address.empty()) {
    const std::string_view part = address.substr(0, address.find('&'));
    // Drops the part and its '&'; the last part has none, hence the limit. From "ticks=5&a=1" 8 of
    // 11 characters go, leaving "a=1", and then 3, not 4.
    address.remove_prefix(std::min(address.size(), part.size() + 1));
    const std::size_t equals = part.find('=');
    const std::string_view name = part.substr(0, equals);
    // A part without '=' is all name with an empty value, so a bare "ticks" is refused below.
    const std::string_view value =
        equals == std::string_view::npos ? std::string_view() : part.substr(equals + 1);
    if (!named.insert(std::string(name)).second)
      return TRead::Refused(std::string(name) + ": given twice");
    if (name == "ticks") {
      const auto [end, error] =
          std::from_chars(value.data(), value.data() + value.size(), picture.Ticks);
      // Checking the end refuses trailing text: "12x" parses as 12 but stops before the x.
      if (error != std::errc() || end != value.data() + value.size() || picture.Ticks < 0 ||
          picture.Ticks > 100000)
        return TRead::Refused("ticks: a whole number from 0 to 100000, not " + std::string(value));
      continue;
    }
    const auto setting = SettingNamed(name);
    if (!setting) return TRead::Refused(std::string(name) + ": unknown setting");
    if (const TOutcome read = ShapeOf(*setting).Read(picture.Settings, value); !read)
      return TRead::Refused(std::string(name) + ": " + read.Message);
  }
  return {picture, {}};
}

std::unique_ptr<platform::TBitmap> DrawLessonPicture(const TLessonPicture& picture) {
  TResult<TRunWorld> run = SetUpWorld(picture.Settings);
  // Setup can still refuse settings that were read without error, so callers must expect null.
  if (!run) return nullptr;
  TRunTicker ticker(*run.Value, {}, picture.Ticks, picture.Ticks + 1);
  while (ticker.Tick()) {
  }
  auto bitmap =
      std::make_unique<platform::TBitmap>(picture.Settings.Width, picture.Settings.Height);
  run.Value->World->DrawPicture(bitmap->Canvas());
  return bitmap;
}
