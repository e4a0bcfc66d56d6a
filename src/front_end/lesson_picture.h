#pragma once

#include <memory>
#include <string_view>

#include "bitmap.h"
#include "result.h"
#include "run_settings.h"

/// A picture of the lessons, made by the program itself: a world's settings
/// and how many ticks it has run. The guide names one as
/// "world:markets=12&cell_size=5&seed=3&width=160&height=160&scale=1.1&ticks=60":
/// settings by their names in run files, each once, the rest the defaults.
struct TLessonPicture {
  TRunSettings Settings;
  int Ticks = 0;
};

/// The picture a "world:" address names; the reason when it names none.
TResult<TLessonPicture> ReadLessonPicture(std::string_view address);

/// The picture the world shows after its ticks, as the form would show it.
std::unique_ptr<platform::TBitmap> DrawLessonPicture(const TLessonPicture& picture);
