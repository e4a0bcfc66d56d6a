#pragma once

#include "canvas.h"

namespace platform {

/// An off-screen picture with its own canvas. A new bitmap is white, and its
/// canvas starts with a solid black pen one pixel wide.
class TBitmap {
 public:
  TBitmap() = default;
  TBitmap(int width, int height) { SetSize(width, height); }
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  void SetSize(int width, int height) { Pixels.SetSize(width, height, clWhite); }
  int Width() const { return Pixels.Width(); }
  int Height() const { return Pixels.Height(); }

  TCanvas& Canvas() { return Surface; }
  const TCanvas& Canvas() const { return Surface; }
  const TSurface& Data() const { return Pixels; }

 private:
  TSurface Pixels;
  TCanvas Surface{Pixels};
};

}  // namespace platform
