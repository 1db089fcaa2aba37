// A PNG picture read into red, green and blue bytes, for tests that look at a screenshot.
#pragma once

#include <string>
#include <vector>

namespace kx::testing {

struct Rgb {
  int red;
  int green;
  int blue;
};

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> bytes;  // three a pixel, row after row

  Rgb At(int x, int y) const {
    const unsigned char* p = &bytes[(static_cast<std::size_t>(y) * width + x) * 3];
    return {p[0], p[1], p[2]};
  }
};

// False when the file cannot be read as a PNG picture.
bool ReadPng(const std::string& path, RgbImage& image);

}  // namespace kx::testing
