// Thumbnails: a picture (the last composed frame, or given pixels) averaged down to w x h, and
// the mosaic forms that average blocks of the result again.
#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <vector>

#include "kuv/render/compose.h"
#include "platform/render.h"

using namespace kuv::render;

namespace {

constexpr int32_t kMaxThumbnailSide = 4096;

// The source box of thumbnail cell (x, y): [x0, x1) x [y0, y1), at least one pixel.
struct CellBox {
  int32_t x0, x1, y0, y1;
};
CellBox cell_box(int32_t sw, int32_t sh, int32_t w, int32_t h, int32_t x, int32_t y) {
  CellBox b;
  b.x0 = static_cast<int32_t>(int64_t{x} * sw / w);
  b.x1 = std::min(sw, std::max(b.x0 + 1, static_cast<int32_t>(int64_t{x + 1} * sw / w)));
  b.y0 = static_cast<int32_t>(int64_t{y} * sh / h);
  b.y1 = std::min(sh, std::max(b.y0 + 1, static_cast<int32_t>(int64_t{y + 1} * sh / h)));
  return b;
}

// The channel sums (blue, green, red, alpha) of a cell's box. Each channel adds up in a 32-bit
// lane, which holds 255 x 4096 x 4096.
#if defined(__SSE2__)
void cell_sums(const uint32_t* src, int32_t sw, const CellBox& b, uint32_t sums[4]) {
  const __m128i zero = _mm_setzero_si128();
  __m128i acc = zero;
  for (int32_t y = b.y0; y < b.y1; ++y) {
    const uint32_t* row = src + static_cast<size_t>(y) * sw;
    int32_t x = b.x0;
    for (; x + 2 <= b.x1; x += 2) {  // two pixels: eight 16-bit channels, then two sets of 32-bit lanes
      const __m128i wide = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + x)), zero);
      acc = _mm_add_epi32(acc, _mm_add_epi32(_mm_unpacklo_epi16(wide, zero), _mm_unpackhi_epi16(wide, zero)));
    }
    if (x < b.x1) {
      const __m128i wide = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(row[x])), zero);
      acc = _mm_add_epi32(acc, _mm_unpacklo_epi16(wide, zero));
    }
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(sums), acc);
}
#else
void cell_sums(const uint32_t* src, int32_t sw, const CellBox& b, uint32_t sums[4]) {
  sums[0] = sums[1] = sums[2] = sums[3] = 0;
  for (int32_t y = b.y0; y < b.y1; ++y) {
    const uint32_t* row = src + static_cast<size_t>(y) * sw;
    for (int32_t x = b.x0; x < b.x1; ++x)
      for (int c = 0; c < 4; ++c) sums[c] += (row[x] >> (8 * c)) & 0xFFu;
  }
}
#endif

// The rounded average colour of a cell's box, opaque.
uint32_t cell_average(const uint32_t* src, int32_t sw, const CellBox& b) {
  const uint64_t n = uint64_t(b.x1 - b.x0) * uint64_t(b.y1 - b.y0);
  if (n == 0) return 0xFF000000u;
  uint32_t sums[4];
  cell_sums(src, sw, b, sums);
  uint32_t v = 0xFF000000u;
  for (int c = 0; c < 3; ++c) v |= static_cast<uint32_t>((sums[c] + n / 2) / n) << (8 * c);
  return v;
}

// Box-filters the source into out (w x h, opaque).
void shrink(const uint32_t* src, int32_t sw, int32_t sh, uint32_t* out, int32_t w, int32_t h) {
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      out[static_cast<size_t>(y) * w + x] = cell_average(src, sw, cell_box(sw, sh, w, h, x, y));
}

// The thumbnail of the presented frame, kept between save points: only the cells over tiles
// the compositor changed since the last capture are averaged again.
struct ScreenThumbnail {
  int32_t w = 0, h = 0, sw = 0, sh = 0;
  uint64_t version = 0;
  std::vector<uint32_t> pixels;
  std::vector<uint8_t> stale;
};

ScreenThumbnail& screen_thumbnail() {
  static ScreenThumbnail t;
  return t;
}

// Marks the cells whose boxes may reach into the source rectangle [x0, x1) x [y0, y1).
void mark_stale(ScreenThumbnail& t, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  const int32_t cx0 = std::max<int32_t>(0, static_cast<int32_t>(int64_t{x0} * t.w / t.sw) - 1);
  const int32_t cx1 = std::min<int32_t>(t.w, static_cast<int32_t>((int64_t{x1} * t.w + t.sw - 1) / t.sw) + 1);
  const int32_t cy0 = std::max<int32_t>(0, static_cast<int32_t>(int64_t{y0} * t.h / t.sh) - 1);
  const int32_t cy1 = std::min<int32_t>(t.h, static_cast<int32_t>((int64_t{y1} * t.h + t.sh - 1) / t.sh) + 1);
  for (int32_t y = cy0; y < cy1; ++y)
    std::fill(t.stale.begin() + static_cast<size_t>(y) * t.w + cx0, t.stale.begin() + static_cast<size_t>(y) * t.w + cx1, 1);
}

void update_screen_thumbnail(ScreenThumbnail& t, const uint32_t* frame, int32_t w, int32_t h) {
  const FrameChanges changes = presented_changes();
  const int32_t sw = frame_width(), sh = frame_height();
  if (t.w != w || t.h != h || t.sw != sw || t.sh != sh || t.pixels.empty()) {
    t = ScreenThumbnail{w, h, sw, sh, changes.version, std::vector<uint32_t>(static_cast<size_t>(w) * h), {}};
    shrink(frame, sw, sh, t.pixels.data(), w, h);
    return;
  }
  if (changes.version == t.version) return;
  t.stale.assign(static_cast<size_t>(w) * h, 0);
  for (int32_t ty = 0; ty < changes.rows; ++ty)
    for (int32_t tx = 0; tx < changes.columns; ++tx)
      if (changes.tile_versions[static_cast<size_t>(ty) * changes.columns + tx] > t.version)
        mark_stale(t, tx * changes.tile, ty * changes.tile, std::min(sw, (tx + 1) * changes.tile),
                   std::min(sh, (ty + 1) * changes.tile));
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      if (t.stale[static_cast<size_t>(y) * w + x])
        t.pixels[static_cast<size_t>(y) * w + x] = cell_average(frame, sw, cell_box(sw, sh, w, h, x, y));
  t.version = changes.version;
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
    ScreenThumbnail& t = screen_thumbnail();
    update_screen_thumbnail(t, frame, w, h);
    std::copy(t.pixels.begin(), t.pixels.end(), pixels);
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
