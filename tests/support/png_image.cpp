// PNG pictures through libpng's simplified reader, flattened onto black.
#include "support/png_image.h"

#include <png.h>

namespace kx::testing {

// Reads in two steps: the header gives the size for the buffer, then the pixels are converted to
// RGB over black, and a failure there returns false with the image's size already set.
bool ReadPng(const std::string& path, RgbImage& image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
  png.format = PNG_FORMAT_RGB;
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.bytes.assign(PNG_IMAGE_SIZE(png), 0);
  png_color black{0, 0, 0};
  if (!png_image_finish_read(&png, &black, image.bytes.data(), 0, nullptr)) {
    png_image_free(&png);
    return false;
  }
  return true;
}

}  // namespace kx::testing
