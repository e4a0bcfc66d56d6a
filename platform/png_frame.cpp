/*
 * Converts between a surface and PNG bytes in memory through libpng's simplified interface. Both
 * directions pass through a packed buffer of three bytes a pixel, row by row from the top, and a
 * libpng failure comes back as a result carrying its message.
 */
#include "png_frame.h"

#include <png.h>

#include <cstring>

namespace {

// libpng's simplified interface reports failures through the image, without
// jumping across our frames.
png_image RgbImage(int width, int height) {
  png_image image;
  // libpng expects the struct zeroed before use; leftover bytes could be taken for its internal
  // state pointer.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  return image;
}

}  // namespace

TResult<std::vector<std::uint8_t>> EncodePng(const platform::TSurface& surface) {
  using TPng = TResult<std::vector<std::uint8_t>>;
  const int width = surface.Width();
  const int height = surface.Height();
  // TColor keeps red in the lowest byte, green next, then blue.
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                                3);
  std::size_t i = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const platform::TColor color = surface.Pixel(x, y);
      // For a color of 0x00332211 the bytes written are 0x11, 0x22, 0x33; the highest byte is
      // dropped.
      rgb[i++] = static_cast<std::uint8_t>(color & 0xFF);
      rgb[i++] = static_cast<std::uint8_t>((color >> 8) & 0xFF);
      rgb[i++] = static_cast<std::uint8_t>((color >> 16) & 0xFF);
    }
  }
  png_image image = RgbImage(width, height);
  png_alloc_size_t size = 0;
  // First ask for the size, then write.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr))
    return TPng::Failed(std::string("PNG: ") + image.message);
  std::vector<std::uint8_t> png(size);
  if (!png_image_write_to_memory(&image, png.data(), &size, 0, rgb.data(), 0, nullptr))
    return TPng::Failed(std::string("PNG: ") + image.message);
  // size now holds the bytes really written, so the buffer is cut to that length.
  png.resize(size);
  return {std::move(png), {}};
}

TResult<platform::TSurface> DecodePng(std::span<const std::uint8_t> png) {
  using TDecoded = TResult<platform::TSurface>;
  png_image image = RgbImage(0, 0);
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size()))
    return TDecoded::Refused(std::string("PNG: ") + image.message);
  // The begin call put the file's own format into the image. Setting RGB again makes libpng
  // convert, and it must precede PNG_IMAGE_SIZE, which depends on the format: 2 by 1 pixels need 6
  // bytes.
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr))
    return TDecoded::Refused(std::string("PNG: ") + image.message);
  platform::TSurface surface(static_cast<int>(image.width), static_cast<int>(image.height));
  std::size_t i = 0;
  for (int y = 0; y < surface.Height(); ++y) {
    for (int x = 0; x < surface.Width(); ++x) {
      surface.SetPixel(x, y, platform::RGB(rgb[i], rgb[i + 1], rgb[i + 2]));
      i += 3;
    }
  }
  return {std::move(surface), {}};
}
