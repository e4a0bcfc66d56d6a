/*
 * Encodes a small surface with EncodePng and checks the result pixel by pixel through libpng, then
 * checks that DecodePng refuses bytes that are no PNG, with a message, and refuses empty input.
 */
#include "png_frame.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>

namespace {

// Read with libpng directly, so that the channel order is checked against the
// file format and not against our own reader.
std::vector<std::uint8_t> RgbOf(const std::vector<std::uint8_t>& png, int& width, int& height) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  EXPECT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size())) << image.message;
  // The first read call has filled in the width and height. The format has to be set before
  // PNG_IMAGE_SIZE, which works out the buffer from all three.
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  EXPECT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) << image.message;
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  return rgb;
}

TEST(PngFrame, ColoursKeepTheirChannels) {
  platform::TSurface surface(3, 2, platform::clGreen);
  surface.SetPixel(0, 0, platform::clRed);  // $0000FF: red in the lowest byte
  surface.SetPixel(2, 1, 0xFF0000);         // blue
  surface.SetPixel(1, 1, platform::RGB(1, 2, 3));
  const auto png = EncodePng(surface);
  ASSERT_TRUE(png) << png.Message;
  int width = 0;
  int height = 0;
  const std::vector<std::uint8_t> rgb = RgbOf(*png.Value, width, height);
  EXPECT_EQ(width, 3);
  EXPECT_EQ(height, 2);
  // Rows from the top, three bytes a pixel: red, green, green, then green, (1, 2, 3), blue.
  // clGreen is 0, 128, 0.
  const std::vector<std::uint8_t> expected = {255, 0,   0, 0, 128, 0, 0, 128, 0,
                                              0,   128, 0, 1, 2,   3, 0, 0,   255};
  EXPECT_EQ(rgb, expected);
}

TEST(PngFrame, DataThatIsNoPngIsRefused) {
  // Seven bytes, one fewer than the signature that starts a PNG.
  const std::vector<std::uint8_t> junk = {'n', 'o', 't', ' ', 'p', 'n', 'g'};
  const auto decoded = DecodePng(junk);
  EXPECT_FALSE(decoded);
  EXPECT_FALSE(decoded.Message.empty());
  EXPECT_FALSE(DecodePng({}));
}

}  // namespace
