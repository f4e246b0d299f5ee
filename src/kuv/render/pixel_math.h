// The pixel arithmetic of the sampled drawing paths: premultiplied colours, the sprite's colour,
// the blend modes over the opaque frame and the bilinear mix of four opaque texels.
#pragma once
#include <emmintrin.h>

#include <algorithm>
#include <cstdint>

#include "platform/sprite.h"

namespace kuv::render {

struct Premul {
  uint32_t b, g, r, a;
};

inline Premul premultiply(uint32_t px) {
  uint32_t a = px >> 24;
  return {((px & 0xFF) * a + 127) / 255, (((px >> 8) & 0xFF) * a + 127) / 255,
          (((px >> 16) & 0xFF) * a + 127) / 255, a};
}

inline uint32_t mul255(uint32_t a, uint32_t b) { return (a * b + 127) / 255; }

inline void apply_colour(Premul& c, uint32_t colour) {
  uint32_t ca = colour >> 24;
  c.b = mul255(mul255(c.b, colour & 0xFF), ca);
  c.g = mul255(mul255(c.g, (colour >> 8) & 0xFF), ca);
  c.r = mul255(mul255(c.r, (colour >> 16) & 0xFF), ca);
  c.a = mul255(c.a, ca);
}

inline uint32_t blend_channel(uint32_t d, uint32_t s, uint32_t a, int32_t mode) {
  switch (mode) {
    case KUV_BLEND_ADD: return std::min(255u, d + s);
    case KUV_BLEND_SUBTRACT: return d > s ? d - s : 0;
    case KUV_BLEND_MULTIPLY: return mul255(d, s + 255 - a);
    case KUV_BLEND_SCREEN: return d + s - mul255(d, s);
    default: return std::min(255u, s + mul255(d, 255 - a));
  }
}

inline uint32_t blend_pixel(uint32_t d, const Premul& c, int32_t mode) {
  return 0xFF000000u | (blend_channel((d >> 16) & 0xFF, c.r, c.a, mode) << 16) |
         (blend_channel((d >> 8) & 0xFF, c.g, c.a, mode) << 8) | blend_channel(d & 0xFF, c.b, c.a, mode);
}

// Bilinear mix of four opaque pixels with weights wx, wy of 0..255 (of the right and lower ones),
// in 16-bit lanes: rows first, then the columns, each rounded to 8 bits.
inline uint32_t bilinear_opaque(uint32_t t00, uint32_t t10, uint32_t t01, uint32_t t11, uint32_t wx, uint32_t wy) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i top = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(t00)),
                                                           _mm_cvtsi32_si128(static_cast<int>(t10))), zero);
  const __m128i bottom = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(t01)),
                                                              _mm_cvtsi32_si128(static_cast<int>(t11))), zero);
  const __m128i w = _mm_unpacklo_epi64(_mm_set1_epi16(static_cast<short>(256 - wx)), _mm_set1_epi16(static_cast<short>(wx)));
  __m128i a = _mm_mullo_epi16(top, w), b = _mm_mullo_epi16(bottom, w);
  a = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(a, _mm_srli_si128(a, 8)), _mm_set1_epi16(128)), 8);
  b = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(b, _mm_srli_si128(b, 8)), _mm_set1_epi16(128)), 8);
  __m128i v = _mm_add_epi16(_mm_mullo_epi16(a, _mm_set1_epi16(static_cast<short>(256 - wy))),
                            _mm_mullo_epi16(b, _mm_set1_epi16(static_cast<short>(wy))));
  v = _mm_srli_epi16(_mm_add_epi16(v, _mm_set1_epi16(128)), 8);
  return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(v, zero))) | 0xFF000000u;
}

// Bilinear mix of four texels with weights wx, wy of 0..255 (of the right and lower ones): all
// four opaque, the opaque mix; else the premultiplied mix, rounded once.
inline Premul bilinear(uint32_t t00, uint32_t t10, uint32_t t01, uint32_t t11, uint32_t wx, uint32_t wy) {
  if ((t00 & t10 & t01 & t11) >> 24 == 0xFF) {
    const uint32_t v = bilinear_opaque(t00, t10, t01, t11, wx, wy);
    return {v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF, 255};
  }
  const Premul t[4] = {premultiply(t00), premultiply(t10), premultiply(t01), premultiply(t11)};
  const uint32_t w[4] = {(256 - wx) * (256 - wy), wx * (256 - wy), (256 - wx) * wy, wx * wy};
  uint32_t b = 0, g = 0, r = 0, a = 0;
  for (int i = 0; i < 4; ++i) b += t[i].b * w[i], g += t[i].g * w[i], r += t[i].r * w[i], a += t[i].a * w[i];
  return {(b + 32768) >> 16, (g + 32768) >> 16, (r + 32768) >> 16, (a + 32768) >> 16};
}

}  // namespace kuv::render
