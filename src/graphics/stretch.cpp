#include "graphics/stretch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/decode.h"

namespace {

struct Scaled {
  float kx, ky;     // destination over source size
  int64_t ew, eh;   // pixels written per row, rows written
};

// Steps through the source in 1/128 pixel; indexes are kept inside the source even where the
// float steps round up.
void Nearest(uint32_t* dst, int32_t dw, const uint32_t* src, int32_t sw, int32_t sh, const Scaled& s) {
  const int64_t step_x = static_cast<int64_t>(std::fabs(128.0f / s.kx));
  const int64_t step_y = static_cast<int64_t>(std::fabs(128.0f / s.ky));
  for (int64_t r = 0; r < s.eh; ++r) {
    const int64_t row = std::min<int64_t>((r * step_y) >> 7, sh - 1);
    uint32_t* out = dst + r * dw;
    for (int64_t c = 0; c < s.ew; ++c) out[c] = src[row * sw + std::min<int64_t>((c * step_x) >> 7, sw - 1)];
  }
}

// Bilinear on single bytes in 1/256 steps: the buffers are taken as bytes, the source as rows of
// sw bytes, the destination as rows of dw bytes; neighbours past the last column or row are 0.
void ByteBilinear(uint32_t* dst_pixels, int32_t dw, const uint32_t* src_pixels, int32_t sw, int32_t sh,
                  const Scaled& s) {
  const auto* src = reinterpret_cast<const uint8_t*>(src_pixels);
  auto* dst = reinterpret_cast<uint8_t*>(dst_pixels);
  const int64_t step_x = static_cast<int64_t>(256.0f / s.kx);
  const int64_t step_y = static_cast<int64_t>(256.0f / s.ky);
  for (int64_t r = 0; r < s.eh; ++r) {
    const int64_t fy = r * step_y, t = fy & 0xFF, row = std::min<int64_t>(fy >> 8, sh - 1);
    const bool last_row = row == sh - 1;
    const uint8_t* line = src + row * sw;
    for (int64_t c = 0; c < s.ew; ++c) {
      const int64_t fx = c * step_x, u = fx & 0xFF, col = std::min<int64_t>(fx >> 8, sw - 1);
      const bool last_col = col == sw - 1;
      const int64_t a = line[col];
      const int64_t b = last_col ? 0 : line[col + 1];
      const int64_t below = last_row ? 0 : line[sw + col];
      const int64_t d = last_row || last_col ? 0 : line[sw + col + 1];
      dst[r * dw + c] =
          static_cast<uint8_t>(((a * (256 - u) + b * u) * (256 - t) + (below * (256 - u) + d * u) * t) >> 16);
    }
  }
}

}  // namespace

void AdvStretchPixels(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src, int32_t sw, int32_t sh,
                      int32_t mode) {
  if (!dst || !src || dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
  Scaled s;
  s.kx = static_cast<float>(dw) / static_cast<float>(sw);
  s.ky = static_cast<float>(dh) / static_cast<float>(sh);
  if (s.kx == 1.0f && s.ky == 1.0f) {
    std::memmove(dst, src, static_cast<size_t>(sw) * static_cast<size_t>(sh) * 4);
    return;
  }
  s.ew = std::min<int64_t>(static_cast<int64_t>(s.kx * static_cast<float>(sw)), dw);
  s.eh = std::min<int64_t>(static_cast<int64_t>(s.ky * static_cast<float>(sh)), dh);
  switch (mode) {
    case ADV_STRETCH_NEAREST:
      Nearest(dst, dw, src, sw, sh, s);
      break;
    case ADV_STRETCH_BYTE_BILINEAR:
      ByteBilinear(dst, dw, src, sw, sh, s);
      break;
    case ADV_STRETCH_BILINEAR:
      AdvImageResizeBilinear(dw, dst, dh, src, sw, sh, s.kx, s.ky);
      break;
    default:
      break;
  }
}
