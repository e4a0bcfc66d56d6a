/*
 * Draws small shapes into in-memory bitmaps and compares the result pixel by pixel, mostly as text
 * pictures. Pen and brush are set on a bitmap's canvas, a shape or block copy changes the surface
 * behind it, and Picture turns that surface into rows of characters. The expected pictures fix
 * where edges fall, how shapes are cut at the surface's borders, and how a clear pen or brush
 * behaves. Ellipses are also compared with shifted copies of themselves.
 */
#include <gtest/gtest.h>

#include <string>

#include "bitmap.h"

using namespace platform;

namespace {

// Pen and brush differ from each other and from the white a bitmap starts with, so Picture can
// tell outline, fill and background apart.
constexpr TColor kPen = 0x000011;
constexpr TColor kFill = 0x002200;

// One character per pixel: '.' background, 'o' pen, '#' brush.
std::string Picture(const TSurface& s) {
  std::string out;
  for (int y = 0; y < s.Height(); ++y) {
    for (int x = 0; x < s.Width(); ++x) {
      const TColor c = s.Pixel(x, y);
      // A colour that is neither pen nor brush also prints as '.', so a wrongly coloured pixel
      // looks like background.
      out += c == kPen ? 'o' : c == kFill ? '#' : '.';
    }
    out += '\n';
  }
  return out;
}

TEST(Canvas, RectangleCoversX1ToX2MinusOneFilledAndOutlined) {
  for (int width : {0, 1}) {  // widths 0 and 1 both draw one-pixel lines
    TBitmap bmp(7, 6);
    TCanvas& c = bmp.Canvas();
    c.Pen.Color = kPen;
    c.Pen.Width = width;
    c.Brush.Color = kFill;
    // Right and bottom edges are exclusive: the box takes columns 1 to 5 and rows 1 to 4, which
    // leaves 3x2 pixels for the brush inside the outline.
    c.Rectangle(1, 1, 6, 5);
    EXPECT_EQ(Picture(bmp.Data()),
              ".......\n"
              ".ooooo.\n"
              ".o###o.\n"
              ".o###o.\n"
              ".ooooo.\n"
              ".......\n");
  }
}

TEST(Canvas, ShapesAreClippedToTheSurface) {
  TBitmap bmp(4, 3);
  TCanvas& c = bmp.Canvas();
  c.Pen.Color = kPen;
  c.Brush.Color = kFill;
  c.Rectangle(-2, -2, 3, 2);
  // The rectangle before it ends at row 1, so row 2 of the picture comes from this ellipse alone,
  // whose box spans columns -3 to 2.
  c.Ellipse(-3, 1, 3, 7);
  // Lies wholly outside the 4x3 surface and must leave the picture as it is.
  c.Rectangle(100, 100, 200, 200);
  EXPECT_EQ(Picture(bmp.Data()),
            "##o.\n"
            "ooo.\n"
            "##o.\n");
}

TEST(Canvas, EllipseIsInscribedInItsBoxAndSymmetric) {
  TBitmap bmp(12, 12);
  TCanvas& c = bmp.Canvas();
  c.Pen.Color = kPen;
  c.Brush.Color = kFill;
  c.Ellipse(1, 1, 11, 11);
  const std::string picture = Picture(bmp.Data());
  EXPECT_EQ(picture,
            "............\n"
            "....oooo....\n"
            "..oo####oo..\n"
            "..o######o..\n"
            ".o########o.\n"
            ".o########o.\n"
            ".o########o.\n"
            ".o########o.\n"
            "..o######o..\n"
            "..oo####oo..\n"
            "....oooo....\n"
            "............\n");
}

// An ellipse wholly on the surface is drawn without clipping; cut off by the
// left or right edge it must show the same pixels as far as it shows.
TEST(Canvas, EllipsesOnTheSurfaceMatchClippedOnes) {
  const struct {
    int Width;
    TPenStyle Style;
    TBrushStyle Brush;
  } pens[] = {{1, TPenStyle::psSolid, TBrushStyle::bsSolid},
              {0, TPenStyle::psSolid, TBrushStyle::bsSolid},
              {3, TPenStyle::psSolid, TBrushStyle::bsSolid},
              {1, TPenStyle::psClear, TBrushStyle::bsSolid},
              {2, TPenStyle::psSolid, TBrushStyle::bsClear}};
  const auto draw = [](TSurface& s, const auto& pen, int x, int w, int h) {
    TCanvas c(s);
    c.Pen.Color = kPen;
    c.Pen.Width = pen.Width;
    c.Pen.Style = pen.Style;
    c.Brush.Color = kFill;
    c.Brush.Style = pen.Brush;
    c.Ellipse(x, 1, x + w, 1 + h);
  };
  for (const auto& pen : pens) {
    for (int w = 1; w <= 13; ++w) {
      for (int h = 1; h <= 13; ++h) {
        TSurface whole(w + 2, h + 2);
        draw(whole, pen, 1, w, h);
        // The box covers columns 1 to w and the surface ends at w - 1, so exactly the box's last
        // column is lost.
        TSurface cutRight(w, h + 2);  // last column cut off
        draw(cutRight, pen, 1, w, h);
        TSurface cutLeft(w, h + 2);  // first column cut off
        // Moving the box from 1 to -1 shifts the picture by two columns, hence the x + 2 in the
        // comparison below.
        draw(cutLeft, pen, -1, w, h);
        for (int y = 0; y < h + 2; ++y) {
          for (int x = 0; x < w; ++x) {
            ASSERT_EQ(cutRight.Pixel(x, y), whole.Pixel(x, y))
                << w << "x" << h << " " << x << "," << y;
            ASSERT_EQ(cutLeft.Pixel(x, y), whole.Pixel(x + 2, y))
                << w << "x" << h << " " << x << "," << y;
          }
        }
      }
    }
  }
}

TEST(Canvas, ClearPenFillsOnly) {
  TBitmap bmp(4, 4);
  TCanvas& c = bmp.Canvas();
  c.Pen.Style = TPenStyle::psClear;
  c.Brush.Color = kFill;
  // With no outline the brush fills the full 2x2 box, including the pixels a pen would have
  // covered.
  c.Rectangle(1, 1, 3, 3);
  EXPECT_EQ(Picture(bmp.Data()), "....\n.##.\n.##.\n....\n");
}

TEST(Bitmap, StartsWhiteWithASolidBlackOnePixelPen) {
  TBitmap bmp(3, 2);
  EXPECT_EQ(bmp.Data().Pixel(2, 1), clWhite);
  EXPECT_EQ(bmp.Canvas().Pen.Color, clBlack);
  EXPECT_EQ(bmp.Canvas().Pen.Width, 1);
  EXPECT_EQ(bmp.Canvas().Pen.Style, TPenStyle::psSolid);
}

TEST(BitBlt, CopiesTheBlockAndClipsToBothSurfaces) {
  TBitmap src(3, 3);
  src.Canvas().Pen.Color = kPen;
  src.Canvas().Brush.Color = kFill;
  src.Canvas().Rectangle(0, 0, 3, 3);
  TBitmap dest(4, 4);
  // Only columns 2 and 3 exist from the target position on, so the third source column is dropped.
  BitBlt(dest.Canvas(), 2, 1, 3, 3, src.Canvas(), 0, 0, TRasterOp::SRCCOPY);
  EXPECT_EQ(Picture(dest.Data()), "....\n..oo\n..o#\n..oo\n");
  // Source pixel (1, 1), the filled one, lands on (0, 0). The 10x10 request is also cut to the 3x3
  // source, so just four target pixels change.
  BitBlt(dest.Canvas(), -1, -1, 10, 10, src.Canvas(), 0, 0);  // nothing outside is touched
  EXPECT_EQ(Picture(dest.Data()), "#o..\noooo\n..o#\n..oo\n");
}

}  // namespace
