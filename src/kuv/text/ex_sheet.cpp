/*
 * Turns a TGA picture into one coverage byte per pixel, then averages single cells of that sheet
 * into square output cells. Decoding fills the sheet's dimensions and alpha but leaves its id
 * unchanged. Rendering only reads the sheet, and one never decoded has cell size 0 and renders
 * blank.
 */
#include "kuv/text/ex_sheet.h"

#include <algorithm>
#include <string>

#include "kuv/render/codec.h"

namespace kuv::text {
namespace {

// The grey level of a 0xAARRGGBB pixel.
uint8_t grey_of(uint32_t px) {
  // The weights add up to 256, so white gives exactly 255 and the sum cannot overflow the byte.
  return static_cast<uint8_t>((((px >> 16) & 0xFF) * 77 + ((px >> 8) & 0xFF) * 150 + (px & 0xFF) * 29) >> 8);
}

// True when every pixel has the alpha of the first (the picture decoder makes a TGA whose alpha is
// zero everywhere opaque).
bool alpha_is_uniform(const std::vector<uint32_t>& pixels) {
  const uint32_t first = pixels.empty() ? 0 : pixels[0] >> 24;
  return std::all_of(pixels.begin(), pixels.end(), [first](uint32_t px) { return px >> 24 == first; });
}

}  // namespace

bool decode_tga_coverage(const uint8_t* data, size_t size, ExSheet& sheet) {
  if (!data) return false;
  render::Image image;
  std::string error;
  // The sheet is written only past this check, so a failed decode leaves its previous contents
  // intact.
  if (!render::decode_tga(data, size, false, image, error) || image.pixels.empty()) return false;
  sheet.width = image.width;
  sheet.height = image.height;
  sheet.alpha.resize(image.pixels.size());
  if (alpha_is_uniform(image.pixels)) {
    std::transform(image.pixels.begin(), image.pixels.end(), sheet.alpha.begin(), grey_of);
  } else {
    std::transform(image.pixels.begin(), image.pixels.end(), sheet.alpha.begin(),
                   [](uint32_t px) { return static_cast<uint8_t>(px >> 24); });
  }
  return true;
}

void ex_sheet_render(const ExSheet& sheet, uint32_t n, int size, Coverage& out) {
  out.width = out.height = size;
  out.alpha.assign(static_cast<size_t>(size) * size, 0);
  out.ink_all();
  const int cell = sheet.cell_size();
  // Also keeps the reads below in bounds, since cells() leaves out a partial bottom row.
  if (cell <= 0 || n >= static_cast<uint32_t>(sheet.cells())) return;
  // With 32-pixel cells, n = 35 is column 3, row 2, so cx = 96 and cy = 64.
  const int cx = static_cast<int>(n % 16) * cell, cy = static_cast<int>(n / 16) * cell;
  for (int y = 0; y < size; ++y) {
    const int y0 = y * cell / size, y1 = std::max(y0 + 1, (y + 1) * cell / size);
    for (int x = 0; x < size; ++x) {
      // When enlarging, the range can be empty: cell 16 at size 32 gives 0..0 for x = 0. The max
      // widens it to one pixel, which keeps samples above zero for the division.
      const int x0 = x * cell / size, x1 = std::max(x0 + 1, (x + 1) * cell / size);
      unsigned sum = 0, samples = 0;
      for (int sy = y0; sy < y1; ++sy)
        for (int sx = x0; sx < x1; ++sx, ++samples)
          sum += sheet.alpha[static_cast<size_t>(cy + sy) * sheet.width + cx + sx];
      out.alpha[static_cast<size_t>(y) * size + x] = static_cast<uint8_t>(sum / samples);
    }
  }
}

}  // namespace kuv::text
