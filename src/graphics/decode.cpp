/*
 * Turns BMP or TGA bytes into 32-bit pixels, and scales or flips pixel arrays. AdvImageDecode
 * reads the header into a Layout, has Fits compare it with the file size, and only then allocates
 * and converts the pixels one by one. That order matters, because Pixel and the row loop do no
 * bounds checks of their own. The resize and flip functions work on the caller's arrays and
 * allocate nothing.
 */
#include "graphics/decode.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/log.h"
#include "util/bytes.h"

namespace {

// Larger pictures are refused before anything is allocated.
constexpr int64_t kMaxPixels = 16384LL * 16384LL;

// Filled by ReadHeader and trusted by the later steps only after Fits. Sizes are 64-bit so that
// width times height cannot overflow before it is compared with the limit.
struct Layout {
  bool bmp = false;
  int64_t width = 0, height = 0;
  int depth = 0;
  size_t data = 0;         // first pixel byte
  size_t palette = 54;     // BMP palette
};

void DebugText(const char* text) { KuvDebugPrintf(KUV_LOG_ERROR, 0, "%s", text); }

bool ReadHeader(const uint8_t* file, size_t size, Layout* l) {
  adv::ByteReader in(file, size);
  if (size >= 2 && file[0] == 'B' && file[1] == 'M') {
    if (size < 54) return false;
    l->bmp = true;
    in.skip(10);
    l->data = in.u32();
    in.skip(4);
    // Read as signed, so a BMP with a negative height, which marks rows stored top-down, is
    // refused by Fits.
    l->width = static_cast<int32_t>(in.u32());
    l->height = static_cast<int32_t>(in.u32());
    in.skip(2);
    l->depth = file[28];
    return true;
  }
  if (size < 18) return false;
  if (file[1] == 1) {
    DebugText("err : match / tga index color");
    return false;
  }
  in.skip(12);
  l->width = in.u16();
  l->height = in.u16();
  l->depth = file[16];
  l->data = 18;
  return true;
}

// BMP rows are padded to a multiple of 4 bytes: three 24-bit pixels take 9 bytes and are stored in
// 12. TGA rows have no padding. Expects a depth of 8, 24 or 32.
size_t RowBytes(const Layout& l) {
  size_t row = static_cast<size_t>(l.width) * static_cast<size_t>(l.depth / 8);
  return l.bmp ? (row + 3) & ~size_t{3} : row;
}

bool Fits(const Layout& l, size_t size) {
  if (l.width <= 0 || l.height <= 0 || l.width * l.height > kMaxPixels) return false;
  if (l.depth != 8 && l.depth != 24 && l.depth != 32) return true;  // refused later with its own text
  // The 256 palette entries of 4 bytes must end inside the file, here by byte 1078, because Pixel
  // looks up whatever index it finds.
  if (l.bmp && l.depth == 8 && l.palette + 256 * 4 > size) return false;
  const size_t need = RowBytes(l) * static_cast<size_t>(l.height);
  // The offset is tested first, since size - l.data would wrap to a huge number for an offset past
  // the end.
  return l.data <= size && need <= size - l.data;
}

uint32_t Pixel(const Layout& l, const uint8_t* file, const uint8_t* p) {
  switch (l.depth) {
    case 8:
      if (l.bmp) {
        // Palette entries are stored blue, green, red; their fourth byte is ignored and the pixel
        // is made opaque.
        const uint8_t* e = file + l.palette + size_t{*p} * 4;
        return 0xFF000000u | uint32_t{e[2]} << 16 | uint32_t{e[1]} << 8 | e[0];
      }
      // Spreads one grey byte over the three colours: 0x80 becomes 0xFF808080.
      return 0xFF000000u | uint32_t{*p} * 0x010101u;
    case 24: return 0xFF000000u | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
    default: return uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
  }
}

}  // namespace

// Only pixels is reset, not the sizes. A second call does no harm, as free accepts null.
void AdvPixelBufferFree(AdvPixelBuffer* buffer) {
  if (!buffer) return;
  std::free(buffer->pixels);
  buffer->pixels = nullptr;
}

int AdvImageDecode(AdvPixelBuffer* buffer, const uint8_t* file, size_t size) {
  *buffer = {};
  Layout l;
  if (!file || !ReadHeader(file, size, &l)) return 0;
  if (!Fits(l, size)) {
    DebugText("err : load memory / bloken?");
    return 0;
  }
  // Must stay ahead of the conversion: Fits lets other depths through unmeasured, and Pixel would
  // read them as four bytes each.
  if (l.depth != 8 && l.depth != 24 && l.depth != 32) {
    DebugText("err : load memory / bloken?");
    return 0;
  }
  const size_t count = static_cast<size_t>(l.width) * static_cast<size_t>(l.height);
  auto* pixels = static_cast<uint32_t*>(std::calloc(count, 4));
  if (!pixels) return 0;
  const size_t row_bytes = RowBytes(l), step = static_cast<size_t>(l.depth / 8);
  for (int64_t row = 0; row < l.height; ++row) {
    const uint8_t* src = file + l.data + static_cast<size_t>(row) * row_bytes;
    // File rows run from the bottom up, so they are written in reverse: with a height of 3, file
    // row 0 goes to output row 2.
    uint32_t* dst = pixels + static_cast<size_t>(l.height - 1 - row) * static_cast<size_t>(l.width);
    for (int64_t x = 0; x < l.width; ++x) dst[x] = Pixel(l, file, src + static_cast<size_t>(x) * step);
  }
  buffer->width = static_cast<int32_t>(l.width);
  buffer->height = static_cast<int32_t>(l.height);
  buffer->pixels = pixels;
  // Fits the 32-bit field, since the pixel limit keeps it at 2^30 bytes or less.
  buffer->bytes = static_cast<int32_t>(count * 4);
  return 1;
}

void AdvImageResizeBilinear(int32_t dst_width, uint32_t* dst, int32_t dst_height, const uint32_t* src,
                            int32_t src_width, int32_t src_height, float scale_x, float scale_y) {
  if (!dst || !src || src_width <= 0 || src_height <= 0 || scale_x == 0 || scale_y == 0) return;
  // The size is clamped to the destination before it is narrowed to 32 bits. A negative scale
  // gives a negative size, so nothing is written; pixels outside w by h keep their old values.
  const int32_t w = std::min<int64_t>(dst_width, static_cast<int64_t>(src_width * scale_x));
  const int32_t h = std::min<int64_t>(dst_height, static_cast<int64_t>(src_height * scale_y));
  // The source step per output pixel in 1/128ths. At a scale of 2 it is 64, so output pixel 3 lies
  // at 192: source column 1 with a fraction of 64.
  const int32_t sx = static_cast<int32_t>(std::fabs(128.0f / scale_x));
  const int32_t sy = static_cast<int32_t>(std::fabs(128.0f / scale_y));
  for (int32_t j = 0; j < h; ++j) {
    const int64_t y = int64_t{j} * sy;
    const int32_t row = std::min<int64_t>(y >> 7, src_height - 1);
    const int32_t fy = static_cast<int32_t>(y & 127);
    const bool last_row = row >= src_height - 1;
    for (int32_t i = 0; i < w; ++i) {
      const int64_t x = int64_t{i} * sx;
      const int32_t col = std::min<int64_t>(x >> 7, src_width - 1);
      const int32_t fx = static_cast<int32_t>(x & 127);
      const bool last_col = col >= src_width - 1;
      const uint32_t* a = src + static_cast<size_t>(row) * src_width + col;
      // Neighbours beyond the right or bottom edge are replaced by the pixel itself, so nothing is
      // read past the source.
      const uint32_t A = *a, B = last_col ? A : a[1];
      const uint32_t C = last_row ? A : a[src_width];
      const uint32_t D = (last_col || last_row) ? A : a[src_width + 1];
      uint32_t out = 0;
      for (int s = 0; s < 32; s += 8) {
        const int32_t ca = (A >> s) & 0xFF, cb = (B >> s) & 0xFF, cc = (C >> s) & 0xFF, cd = (D >> s) & 0xFF;
        // The two pairs of weights each add up to 128, so the shift by 14 divides by 128 * 128.
        // With ca = 100, cb = 200, fx = 64 and fy = 0 the result is 150.
        const int32_t v = ((128 - fy) * (ca * (128 - fx) + cb * fx) + fy * (cc * (128 - fx) + cd * fx)) >> 14;
        out |= static_cast<uint32_t>(v & 0xFF) << s;
      }
      dst[static_cast<size_t>(j) * dst_width + i] = out;
    }
  }
}

// The arrays must not overlap: flipping in place would overwrite the last rows before they were
// read.
void AdvImageFlipCopy(uint32_t* dst, const uint32_t* src, int32_t width, int32_t height) {
  if (!dst || !src || width <= 0 || height <= 0) return;
  for (int32_t row = 0; row < height; ++row)
    std::memcpy(dst + static_cast<size_t>(height - 1 - row) * width, src + static_cast<size_t>(row) * width,
                static_cast<size_t>(width) * 4);
}
