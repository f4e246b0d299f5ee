// Thumbnails: a picture (the last composed frame, or given pixels) averaged down to w x h, and
// the mosaic forms that average blocks of the result again.
#include <algorithm>

#include "kuv/render/compose.h"
#include "platform/render.h"

using namespace kuv::render;

namespace {

constexpr int32_t kMaxThumbnailSide = 4096;

// Box-filters the source into out (w x h, opaque).
void shrink(const uint32_t* src, int32_t sw, int32_t sh, uint32_t* out, int32_t w, int32_t h) {
  for (int32_t y = 0; y < h; ++y) {
    int32_t y0 = static_cast<int32_t>(int64_t{y} * sh / h), y1 = std::max(y0 + 1, static_cast<int32_t>(int64_t{y + 1} * sh / h));
    for (int32_t x = 0; x < w; ++x) {
      int32_t x0 = static_cast<int32_t>(int64_t{x} * sw / w), x1 = std::max(x0 + 1, static_cast<int32_t>(int64_t{x + 1} * sw / w));
      uint64_t acc[3] = {0, 0, 0}, n = 0;
      for (int32_t yy = y0; yy < std::min(y1, sh); ++yy)
        for (int32_t xx = x0; xx < std::min(x1, sw); ++xx, ++n) {
          uint32_t p = src[static_cast<size_t>(yy) * sw + xx];
          for (int c = 0; c < 3; ++c) acc[c] += (p >> (8 * c)) & 0xFF;
        }
      uint32_t v = 0xFF000000u;
      for (int c = 0; c < 3; ++c) v |= static_cast<uint32_t>(n ? (acc[c] + n / 2) / n : 0) << (8 * c);
      out[static_cast<size_t>(y) * w + x] = v;
    }
  }
}

// Every block x block cell of the picture becomes its average colour.
void mosaic(uint32_t* px, int32_t w, int32_t h, int32_t block) {
  block = std::clamp(block, 1, 256);
  for (int32_t by = 0; by < h; by += block)
    for (int32_t bx = 0; bx < w; bx += block) {
      uint64_t acc[3] = {0, 0, 0}, n = 0;
      for (int32_t y = by; y < std::min(h, by + block); ++y)
        for (int32_t x = bx; x < std::min(w, bx + block); ++x, ++n)
          for (int c = 0; c < 3; ++c) acc[c] += (px[static_cast<size_t>(y) * w + x] >> (8 * c)) & 0xFF;
      uint32_t v = 0xFF000000u;
      for (int c = 0; c < 3; ++c) v |= static_cast<uint32_t>((acc[c] + n / 2) / n) << (8 * c);
      for (int32_t y = by; y < std::min(h, by + block); ++y)
        std::fill_n(px + static_cast<size_t>(y) * w + bx, std::min(w, bx + block) - bx, v);
    }
}

bool sizes_ok(int32_t w, int32_t h) { return w > 0 && h > 0 && w <= kMaxThumbnailSide && h <= kMaxThumbnailSide; }

int32_t from_screen(uint32_t* pixels, int32_t bytes, int32_t w, int32_t h, int32_t block) {
  if (!pixels || !sizes_ok(w, h) || bytes < 0 || int64_t{w} * h * 4 > bytes) return 0;
  StoreLock lock(store_mutex());
  const uint32_t* frame = presented_frame();
  if (!frame) {
    std::fill_n(pixels, static_cast<size_t>(w) * h, 0xFF000000u);
  } else {
    shrink(frame, frame_width(), frame_height(), pixels, w, h);
  }
  if (block > 0) mosaic(pixels, w, h, block);
  return 1;
}

int32_t from_pixels(uint32_t* pixels, int32_t w, int32_t h, const uint32_t* source, int32_t sw, int32_t sh,
                    int32_t block) {
  if (!pixels || !source || !sizes_ok(w, h) || sw <= 0 || sh <= 0) return 0;
  shrink(source, sw, sh, pixels, w, h);
  if (block > 0) mosaic(pixels, w, h, block);
  return 1;
}

}  // namespace

extern "C" {

int32_t KuvThumbnailCreate(uint32_t* pixels, int32_t bytes, int32_t w, int32_t h) {
  return from_screen(pixels, bytes, w, h, 0);
}

int32_t KuvThumbnailCreateMosaic(uint32_t* pixels, int32_t bytes, int32_t w, int32_t h, int32_t block) {
  return from_screen(pixels, bytes, w, h, std::max(block, 1));
}

int32_t KuvThumbnailCreateEx(uint32_t* pixels, int32_t w, int32_t h, const uint32_t* source, int32_t source_w,
                             int32_t source_h) {
  return from_pixels(pixels, w, h, source, source_w, source_h, 0);
}

int32_t KuvThumbnailCreateMosaicEx(uint32_t* pixels, int32_t w, int32_t h, const uint32_t* source,
                                   int32_t source_w, int32_t source_h, int32_t block) {
  return from_pixels(pixels, w, h, source, source_w, source_h, std::max(block, 1));
}

}  // extern "C"
