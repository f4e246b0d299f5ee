#include "kuv/text/ex_sheet.h"

#include <algorithm>

namespace kuv::text {
namespace {

constexpr int kMaxSide = 8192;

struct TgaHeader {
  int id_length, colormap_type, image_type, width, height, bits, descriptor;
  int colormap_bytes;
};

bool read_header(const uint8_t* d, size_t size, TgaHeader& h) {
  if (size < 18) return false;
  h.id_length = d[0];
  h.colormap_type = d[1];
  h.image_type = d[2];
  const int colormap_length = d[5] | (d[6] << 8);
  const int colormap_bits = d[7];
  h.width = d[12] | (d[13] << 8);
  h.height = d[14] | (d[15] << 8);
  h.bits = d[16];
  h.descriptor = d[17];
  h.colormap_bytes = h.colormap_type ? colormap_length * ((colormap_bits + 7) / 8) : 0;
  const int kind = h.image_type & ~8;
  if (kind != 2 && kind != 3) return false;
  if (kind == 3 && h.bits != 8) return false;
  if (kind == 2 && h.bits != 24 && h.bits != 32) return false;
  return h.width > 0 && h.height > 0 && h.width <= kMaxSide && h.height <= kMaxSide;
}

uint8_t coverage_of(const uint8_t* px, int bytes) {
  if (bytes == 1) return px[0];
  if (bytes == 4) return px[3];
  return static_cast<uint8_t>((px[0] * 29 + px[1] * 150 + px[2] * 77) >> 8);  // B, G, R
}

}  // namespace

bool decode_tga_coverage(const uint8_t* data, size_t size, ExSheet& sheet) {
  TgaHeader h{};
  if (!data || !read_header(data, size, h)) return false;
  const int bytes = h.bits / 8;
  size_t pos = 18 + static_cast<size_t>(h.id_length) + h.colormap_bytes;
  const size_t count = static_cast<size_t>(h.width) * h.height;
  std::vector<uint8_t> pixels(count);
  const bool rle = (h.image_type & 8) != 0;
  size_t i = 0;
  while (i < count) {
    size_t run = 1;
    bool repeat = false;
    if (rle) {
      if (pos >= size) return false;
      const uint8_t packet = data[pos++];
      run = (packet & 0x7F) + 1;
      repeat = (packet & 0x80) != 0;
    } else {
      run = count;
    }
    run = std::min(run, count - i);
    for (size_t k = 0; k < run; ++k) {
      if (pos + bytes > size) return false;
      pixels[i++] = coverage_of(data + pos, bytes);
      if (!repeat) pos += bytes;
    }
    if (repeat) pos += bytes;
  }
  sheet.width = h.width;
  sheet.height = h.height;
  sheet.alpha.assign(count, 0);
  const bool top_down = (h.descriptor & 0x20) != 0;
  for (int y = 0; y < h.height; ++y) {
    const int src = top_down ? y : h.height - 1 - y;
    std::copy_n(pixels.begin() + static_cast<long>(src) * h.width, h.width,
                sheet.alpha.begin() + static_cast<long>(y) * h.width);
  }
  return true;
}

void ex_sheet_render(const ExSheet& sheet, uint32_t n, int size, Coverage& out) {
  out.width = out.height = size;
  out.alpha.assign(static_cast<size_t>(size) * size, 0);
  out.ink_all();
  const int cell = sheet.cell_size();
  if (cell <= 0 || n >= static_cast<uint32_t>(sheet.cells())) return;
  const int cx = static_cast<int>(n % 16) * cell, cy = static_cast<int>(n / 16) * cell;
  for (int y = 0; y < size; ++y) {
    const int y0 = y * cell / size, y1 = std::max(y0 + 1, (y + 1) * cell / size);
    for (int x = 0; x < size; ++x) {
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
