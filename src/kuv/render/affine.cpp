// The common sampled case: plain alpha blending, no filter option, wave or mosaic, onto the opaque
// frame. Each row walks only the part the sprite covers and steps the rectangle-local point in
// fixed point (32 fraction bits) from the left edge of the sprite's box, so a pixel's value does
// not depend on where the area being drawn begins. Where all four texels of a run of pixels lie
// on the pixels, 8 pixels are sampled at a time (AVX2), with the same arithmetic as one at a time.
#include "kuv/render/affine.h"

#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "kuv/render/pixel_math.h"

namespace kuv::render {
namespace {

constexpr double kOne = 4294967296.0;
constexpr int64_t kHalf = int64_t{1} << 31;  // texel centres sit at .5

const bool kHasAvx2 = __builtin_cpu_supports("avx2");
std::atomic<bool> g_simd{true};

// The columns [x_begin, x_end) of row y whose rectangle-local point lies within [lo, hi) on both
// axes (a little wider than the rectangle, for the filter's edge).
bool row_span(const Placement& p, const Box& area, int32_t y, double lo_x, double hi_x, double lo_y, double hi_y,
              int32_t& x_begin, int32_t& x_end) {
  double xa = area.x0, xb = area.x1;
  double fy = y + 0.5;
  auto limit = [&](double slope, double start, double lo, double hi) {
    // start + slope * (x + 0.5) in [lo, hi)
    if (slope == 0) {
      if (start + 0 < lo || start >= hi) xb = xa;
      return;
    }
    double t0 = (lo - start) / slope - 0.5, t1 = (hi - start) / slope - 0.5;
    if (t0 > t1) std::swap(t0, t1);
    xa = std::max(xa, std::floor(t0));
    xb = std::min(xb, std::ceil(t1) + 1);
  };
  limit(p.a, p.b * fy + p.c, lo_x, hi_x);
  limit(p.d, p.e * fy + p.f, lo_y, hi_y);
  if (xb <= xa) return false;
  x_begin = static_cast<int32_t>(xa);
  x_end = static_cast<int32_t>(xb);
  return true;
}

// The part of the source rectangle that lies on the pixels, in rectangle-local texels [u0, u1) x
// [v0, v1), and the texel reads.
struct Source {
  const uint32_t* px;
  int64_t stride;
  int64_t origin;  // index of rectangle-local texel (0, 0)
  int32_t left, top;
  int32_t u0, u1, v0, v1;

  uint32_t fetch(int32_t u, int32_t v) const {
    if (u < u0 || v < v0 || u >= u1 || v >= v1) return 0;
    return px[origin + int64_t{v} * stride + u];
  }
};

// The row's pixel sampled at the local point (lx, ly).
inline void sample_pixel(uint32_t& out, const Source& src, const Placement& p, bool plain, int64_t lx, int64_t ly) {
  Premul c;
  if (p.exact) {
    c = premultiply(src.fetch(static_cast<int32_t>(lx >> 32), static_cast<int32_t>(ly >> 32)));
  } else {
    const int64_t fx = lx - kHalf, gy = ly - kHalf;
    const int32_t x0 = static_cast<int32_t>(fx >> 32), y0 = static_cast<int32_t>(gy >> 32);
    const uint32_t wx = static_cast<uint32_t>(fx >> 24) & 0xFF, wy = static_cast<uint32_t>(gy >> 24) & 0xFF;
    uint32_t t00, t10, t01, t11;
    if (x0 >= src.u0 && y0 >= src.v0 && x0 + 1 < src.u1 && y0 + 1 < src.v1) {
      const uint32_t* q = src.px + src.origin + int64_t{y0} * src.stride + x0;
      t00 = q[0], t10 = q[1], t01 = q[src.stride], t11 = q[src.stride + 1];
    } else {
      t00 = src.fetch(x0, y0), t10 = src.fetch(x0 + 1, y0);
      t01 = src.fetch(x0, y0 + 1), t11 = src.fetch(x0 + 1, y0 + 1);
    }
    if (plain && (t00 & t10 & t01 & t11) >> 24 == 0xFF) {
      out = bilinear_opaque(t00, t10, t01, t11, wx, wy);
      return;
    }
    c = bilinear(t00, t10, t01, t11, wx, wy);
  }
  if (c.a == 0) return;
  if (!plain) apply_colour(c, p.colour);
  out = c.a == 255 ? (0xFF000000u | (c.r << 16) | (c.g << 8) | c.b) : blend_pixel(out, c, KUV_BLEND_ALPHA);
}

int64_t floor_div(int64_t a, int64_t b) {  // b > 0
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// Narrows [k0, k1) to the steps k with lo <= f + k * s < hi.
void clip_steps(int64_t f, int64_t s, int64_t lo, int64_t hi, int64_t& k0, int64_t& k1) {
  if (s == 0) {
    if (f < lo || f >= hi) k1 = k0;
    return;
  }
  if (s > 0) {
    k0 = std::max(k0, -floor_div(f - lo, s));
    k1 = std::min(k1, -floor_div(f - hi, s));
  } else {
    k0 = std::max(k0, floor_div(f - hi, -s) + 1);
    k1 = std::min(k1, floor_div(f - lo, -s) + 1);
  }
}

// The steps [k0, k1) of a run of n pixels from (fx, gy) whose four texels all lie on the pixels.
void inner_steps(const Source& src, int64_t fx, int64_t gy, int64_t sx, int64_t sy, int64_t n, int64_t& k0,
                 int64_t& k1) {
  k0 = 0, k1 = n;
  clip_steps(fx, sx, int64_t{src.u0} << 32, int64_t{src.u1 - 1} << 32, k0, k1);
  clip_steps(gy, sy, int64_t{src.v0} << 32, int64_t{src.v1 - 1} << 32, k0, k1);
  // The run is an interval; its ends are checked so that the vector loop never reads outside.
  auto inside = [&](int64_t k) {
    const int64_t x0 = (fx + k * sx) >> 32, y0 = (gy + k * sy) >> 32;
    return x0 >= src.u0 && x0 + 1 < src.u1 && y0 >= src.v0 && y0 + 1 < src.v1;
  };
  while (k0 < k1 && !inside(k0)) ++k0;
  while (k1 > k0 && !inside(k1 - 1)) --k1;
}

#define AVX2 __attribute__((target("avx2")))
#define AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

// floor(x / 255) in 16-bit lanes, exact for every x: (x * 0x8081) >> 23.
AVX2 inline __m256i div255(__m256i x) {
  return _mm256_srli_epi16(_mm256_mulhi_epu16(x, _mm256_set1_epi16(static_cast<short>(0x8081))), 7);
}

// mul255 of 16-bit lanes: floor((a * b + 127) / 255) for a, b <= 255.
AVX2 inline __m256i mul255x(__m256i a, __m256i b) {
  return div255(_mm256_add_epi16(_mm256_mullo_epi16(a, b), _mm256_set1_epi16(127)));
}

// Each pixel's alpha word in its four lanes (16-bit lanes holding B, G, R, A).
AVX2 inline __m256i spread_alpha(__m256i px16) {
  const __m256i spread = _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15,
                                          6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15);
  return _mm256_shuffle_epi8(px16, spread);
}

// The low 32 bits of the 64-bit lanes of a and b, as 8 lanes in order.
AVX2 inline __m256i low_dwords(__m256i a, __m256i b) {
  const __m256i pick = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
  return _mm256_permute2x128_si256(_mm256_permutevar8x32_epi32(a, pick), _mm256_permutevar8x32_epi32(b, pick), 0x20);
}

// The texels at INDEX and INDEX + 1 of 8 pixels, read as pairs (plain loads: on many processors
// a gather costs more than eight loads), then split.
AVX2 inline void load_pairs(const uint32_t* base, const int32_t* index, __m256i& left, __m256i& right) {
  uint64_t pair[8];
  for (int i = 0; i < 8; ++i) std::memcpy(&pair[i], base + index[i], 8);
  const __m256i pick = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
  const __m256i a = _mm256_permutevar8x32_epi32(
      _mm256_setr_epi64x(static_cast<long long>(pair[0]), static_cast<long long>(pair[1]),
                         static_cast<long long>(pair[2]), static_cast<long long>(pair[3])), pick);
  const __m256i b = _mm256_permutevar8x32_epi32(
      _mm256_setr_epi64x(static_cast<long long>(pair[4]), static_cast<long long>(pair[5]),
                         static_cast<long long>(pair[6]), static_cast<long long>(pair[7])), pick);
  left = _mm256_permute2x128_si256(a, b, 0x20);
  right = _mm256_permute2x128_si256(a, b, 0x31);
}

// A weight per pixel (8 lanes) in the 16-bit layout of unpacklo/unpackhi_epi8 of 8 pixels.
struct Weights16 {
  __m256i lo, hi;
};
AVX2 inline Weights16 weights16(__m256i w) {
  const __m256i pair = _mm256_or_si256(w, _mm256_slli_epi32(w, 16));
  return {_mm256_unpacklo_epi32(pair, pair), _mm256_unpackhi_epi32(pair, pair)};
}

// The opaque mix (rows first, each rounded to 8 bits), 16-bit lanes.
AVX2 inline __m256i mix_rounded(__m256i a, __m256i b, __m256i wa, __m256i wb) {
  const __m256i sum = _mm256_add_epi16(_mm256_mullo_epi16(a, wa), _mm256_mullo_epi16(b, wb));
  return _mm256_srli_epi16(_mm256_add_epi16(sum, _mm256_set1_epi16(128)), 8);
}

AVX2 inline __m256i premultiply16(__m256i t) {
  const __m256i p = mul255x(t, spread_alpha(t));
  return _mm256_blend_epi16(p, t, 0x88);  // the alpha words stay as they are
}

// One quarter of the premultiplied mix: the 32-bit channels of two pixels, exact before the
// one rounding (weights (256 - wx) (256 - wy) ... summed as two rows).
AVX2 inline __m256i mix_exact(__m256i top_pairs, __m256i bottom_pairs, __m256i wx_pairs, __m256i wy) {
  const __m256i top = _mm256_madd_epi16(top_pairs, wx_pairs);
  const __m256i bottom = _mm256_madd_epi16(bottom_pairs, wx_pairs);
  const __m256i iwy = _mm256_sub_epi32(_mm256_set1_epi32(256), wy);
  const __m256i sum = _mm256_add_epi32(_mm256_mullo_epi32(top, iwy), _mm256_mullo_epi32(bottom, wy));
  return _mm256_srli_epi32(_mm256_add_epi32(sum, _mm256_set1_epi32(32768)), 16);
}

// The premultiplied mix of 8 pixels whose texels are not all opaque.
// The low or high four texels in 16-bit lanes, premultiplied unless they are already.
template <bool kPremultiplied, bool kHigh>
AVX2_INLINE __m256i lanes16(__m256i t) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i v = kHigh ? _mm256_unpackhi_epi8(t, zero) : _mm256_unpacklo_epi8(t, zero);
  return kPremultiplied ? v : premultiply16(v);
}

template <bool kPremultiplied>
AVX2_INLINE __m256i mix_premultiplied(__m256i t00, __m256i t10, __m256i t01, __m256i t11, const Weights16& ix,
                                      const Weights16& wx, __m256i wy) {
  const __m256i p00l = lanes16<kPremultiplied, false>(t00), p00h = lanes16<kPremultiplied, true>(t00);
  const __m256i p10l = lanes16<kPremultiplied, false>(t10), p10h = lanes16<kPremultiplied, true>(t10);
  const __m256i p01l = lanes16<kPremultiplied, false>(t01), p01h = lanes16<kPremultiplied, true>(t01);
  const __m256i p11l = lanes16<kPremultiplied, false>(t11), p11h = lanes16<kPremultiplied, true>(t11);
  // Pixels in the quarters: 0|4, 1|5 (the low halves), 2|6, 3|7 (the high halves).
  const __m256i c0 = mix_exact(_mm256_unpacklo_epi16(p00l, p10l), _mm256_unpacklo_epi16(p01l, p11l),
                               _mm256_unpacklo_epi16(ix.lo, wx.lo), _mm256_permutevar8x32_epi32(wy, _mm256_setr_epi32(0, 0, 0, 0, 4, 4, 4, 4)));
  const __m256i c1 = mix_exact(_mm256_unpackhi_epi16(p00l, p10l), _mm256_unpackhi_epi16(p01l, p11l),
                               _mm256_unpackhi_epi16(ix.lo, wx.lo), _mm256_permutevar8x32_epi32(wy, _mm256_setr_epi32(1, 1, 1, 1, 5, 5, 5, 5)));
  const __m256i c2 = mix_exact(_mm256_unpacklo_epi16(p00h, p10h), _mm256_unpacklo_epi16(p01h, p11h),
                               _mm256_unpacklo_epi16(ix.hi, wx.hi), _mm256_permutevar8x32_epi32(wy, _mm256_setr_epi32(2, 2, 2, 2, 6, 6, 6, 6)));
  const __m256i c3 = mix_exact(_mm256_unpackhi_epi16(p00h, p10h), _mm256_unpackhi_epi16(p01h, p11h),
                               _mm256_unpackhi_epi16(ix.hi, wx.hi), _mm256_permutevar8x32_epi32(wy, _mm256_setr_epi32(3, 3, 3, 3, 7, 7, 7, 7)));
  return _mm256_packus_epi16(_mm256_packus_epi32(c0, c1), _mm256_packus_epi32(c2, c3));
}

// The opaque mix of 8 pixels (alpha 255).
AVX2_INLINE __m256i mix_opaque(__m256i t00, __m256i t10, __m256i t01, __m256i t11, const Weights16& ix,
                        const Weights16& wx, const Weights16& iy, const Weights16& wy) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i top_lo = mix_rounded(_mm256_unpacklo_epi8(t00, zero), _mm256_unpacklo_epi8(t10, zero), ix.lo, wx.lo);
  const __m256i bottom_lo = mix_rounded(_mm256_unpacklo_epi8(t01, zero), _mm256_unpacklo_epi8(t11, zero), ix.lo, wx.lo);
  const __m256i top_hi = mix_rounded(_mm256_unpackhi_epi8(t00, zero), _mm256_unpackhi_epi8(t10, zero), ix.hi, wx.hi);
  const __m256i bottom_hi = mix_rounded(_mm256_unpackhi_epi8(t01, zero), _mm256_unpackhi_epi8(t11, zero), ix.hi, wx.hi);
  const __m256i lo = mix_rounded(top_lo, bottom_lo, iy.lo, wy.lo);
  const __m256i hi = mix_rounded(top_hi, bottom_hi, iy.hi, wy.hi);
  return _mm256_or_si256(_mm256_packus_epi16(lo, hi), _mm256_set1_epi32(static_cast<int>(0xFF000000u)));
}

// The sprite's colour on premultiplied pixels: colour channels times their byte and the opacity,
// alpha times the opacity.
AVX2 inline __m256i colour16(__m256i c, __m256i k1, __m256i k2) { return mul255x(mul255x(c, k1), k2); }

// Premultiplied C over the opaque D: min(255, c + mul255(d, 255 - a)), alpha 255; D where a is 0.
AVX2 inline __m256i over16(__m256i c, __m256i d) {
  const __m256i ia = _mm256_sub_epi16(_mm256_set1_epi16(255), spread_alpha(c));
  return _mm256_min_epu16(_mm256_add_epi16(c, mul255x(d, ia)), _mm256_set1_epi16(255));
}

// Where a run's texels are read: texel (u, v) at upper[(v + top) * stride + u + left] and the one
// below it at lower[...] (the picture: upper = its pixels, lower one row further; two rows
// premultiplied ahead: stride 0, top 0 and left minus their first column).
struct RunTexels {
  const uint32_t* upper;
  const uint32_t* lower;
  int32_t stride, left, top;
};

// Samples n pixels of a row whose four texels all lie on the pixels, from the texel positions
// (fx, gy) (local point minus half a texel) stepped by (sx, sy); returns the pixels done (a
// multiple of 8).
template <bool kPremultiplied>
AVX2 int32_t sample_run_avx2(uint32_t* row, int32_t n, const RunTexels& src, int64_t fx, int64_t gy, int64_t sx,
                             int64_t sy, bool plain, uint32_t colour) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  const __m256i low8 = _mm256_set1_epi32(0xFF);
  // The first eight positions: fx + k * sx for k = 0..3, then 4 sx further.
  __m256i fxa = _mm256_setr_epi64x(fx, fx + sx, fx + 2 * sx, fx + 3 * sx);
  __m256i fxb = _mm256_add_epi64(fxa, _mm256_set1_epi64x(4 * sx));
  __m256i gya = _mm256_setr_epi64x(gy, gy + sy, gy + 2 * sy, gy + 3 * sy);
  __m256i gyb = _mm256_add_epi64(gya, _mm256_set1_epi64x(4 * sy));
  const __m256i step_x = _mm256_set1_epi64x(8 * sx), step_y = _mm256_set1_epi64x(8 * sy);
  const __m256i left = _mm256_set1_epi32(src.left), top = _mm256_set1_epi32(src.top);
  const __m256i stride = _mm256_set1_epi32(static_cast<int32_t>(src.stride));
  const __m256i k1 = _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int>(colour)), zero);
  const __m256i k2 = _mm256_blend_epi16(spread_alpha(k1), _mm256_set1_epi16(255), 0x88);
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    // Texel and weight of each pixel: bits 24.. of the position are (texel << 8) | weight.
    const __m256i qx = low_dwords(_mm256_srli_epi64(fxa, 24), _mm256_srli_epi64(fxb, 24));
    const __m256i qy = low_dwords(_mm256_srli_epi64(gya, 24), _mm256_srli_epi64(gyb, 24));
    fxa = _mm256_add_epi64(fxa, step_x), fxb = _mm256_add_epi64(fxb, step_x);
    gya = _mm256_add_epi64(gya, step_y), gyb = _mm256_add_epi64(gyb, step_y);
    const __m256i wx = _mm256_and_si256(qx, low8), wy = _mm256_and_si256(qy, low8);
    const __m256i x = _mm256_add_epi32(_mm256_srli_epi32(qx, 8), left);
    const __m256i y = _mm256_add_epi32(_mm256_srli_epi32(qy, 8), top);
    const __m256i index = _mm256_add_epi32(_mm256_mullo_epi32(y, stride), x);
    alignas(32) int32_t at[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), index);
    __m256i t00, t10, t01, t11;
    load_pairs(src.upper, at, t00, t10);
    load_pairs(src.lower, at, t01, t11);
    const Weights16 wx16 = weights16(wx), ix16 = weights16(_mm256_sub_epi32(_mm256_set1_epi32(256), wx));
    const __m256i any = _mm256_or_si256(_mm256_or_si256(t00, t10), _mm256_or_si256(t01, t11));
    if (_mm256_testz_si256(any, alpha)) continue;  // all texels transparent: nothing drawn
    const __m256i all = _mm256_and_si256(_mm256_and_si256(t00, t10), _mm256_and_si256(t01, t11));
    const __m256i opaque = _mm256_cmpeq_epi32(_mm256_and_si256(all, alpha), alpha);
    const int opaque_bits = _mm256_movemask_epi8(opaque);
    __m256i c;
    if (opaque_bits == -1) {
      const Weights16 wy16 = weights16(wy), iy16 = weights16(_mm256_sub_epi32(_mm256_set1_epi32(256), wy));
      c = mix_opaque(t00, t10, t01, t11, ix16, wx16, iy16, wy16);
    } else {
      c = mix_premultiplied<kPremultiplied>(t00, t10, t01, t11, ix16, wx16, wy);
      if (opaque_bits != 0) {
        const Weights16 wy16 = weights16(wy), iy16 = weights16(_mm256_sub_epi32(_mm256_set1_epi32(256), wy));
        c = _mm256_blendv_epi8(c, mix_opaque(t00, t10, t01, t11, ix16, wx16, iy16, wy16), opaque);
      }
    }
    uint32_t* out = row + i;
    if (plain && opaque_bits == -1) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), c);
      continue;
    }
    __m256i lo = _mm256_unpacklo_epi8(c, zero), hi = _mm256_unpackhi_epi8(c, zero);
    if (!plain) lo = colour16(lo, k1, k2), hi = colour16(hi, k1, k2);
    const __m256i coloured = _mm256_packus_epi16(lo, hi);
    const __m256i ca = _mm256_and_si256(coloured, alpha);
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(ca, zero)) == -1) continue;
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(ca, alpha)) == -1) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), coloured);
      continue;
    }
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out));
    const __m256i blended = _mm256_or_si256(
        _mm256_packus_epi16(over16(lo, _mm256_unpacklo_epi8(d, zero)), over16(hi, _mm256_unpackhi_epi8(d, zero))),
        alpha);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                        _mm256_blendv_epi8(blended, d, _mm256_cmpeq_epi32(ca, zero)));
  }
  return i;
}

// A row of texels premultiplied, as the premultiplied mix reads them.
AVX2 void premultiply_row(const uint32_t* in, uint32_t* out, int32_t n) {
  const __m256i zero = _mm256_setzero_si256();
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
    const __m256i lo = premultiply16(_mm256_unpacklo_epi8(t, zero)), hi = premultiply16(_mm256_unpackhi_epi8(t, zero));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_packus_epi16(lo, hi));
  }
  for (; i < n; ++i) {
    const Premul c = premultiply(in[i]);
    out[i] = (c.a << 24) | (c.r << 16) | (c.g << 8) | c.b;
  }
}

#undef AVX2
#undef AVX2_INLINE

// Two rows of the picture premultiplied ahead for an unturned sprite, whose destination rows one
// after another sample the same rows (each destination row samples two picture rows at one
// height). Held for one draw only: the picture may change between frames.
class PremultipliedRows {
 public:
  // The texels of rectangle-local rows v and v + 1 over columns [from, to).
  RunTexels rows(const Source& src, int32_t v, int32_t from, int32_t to) {
    if (from != from_ || to != to_) {
      held_[0] = held_[1] = kNone;
      from_ = from, to_ = to;
    }
    const int upper = slot_for(src, v, kNone);
    const int lower = slot_for(src, v + 1, upper);
    return {storage()[upper].data(), storage()[lower].data(), 0, -from, 0};
  }

 private:
  static constexpr int32_t kNone = INT32_MIN;

  static std::vector<uint32_t>* storage() {
    thread_local std::vector<uint32_t> buffers[2];
    return buffers;
  }

  // The slot that holds row V, filled when none does (never slot NOT).
  int slot_for(const Source& src, int32_t v, int not_slot) {
    for (int i = 0; i < 2; ++i)
      if (held_[i] == v && i != not_slot) return i;
    int i = not_slot == 0 ? 1 : not_slot == 1 ? 0 : (held_[0] == v + 1 ? 1 : 0);
    std::vector<uint32_t>& buffer = storage()[i];
    buffer.resize(static_cast<size_t>(to_ - from_));
    premultiply_row(src.px + src.origin + int64_t{v} * src.stride + from_, buffer.data(), to_ - from_);
    held_[i] = v;
    return i;
  }

  int32_t held_[2] = {kNone, kNone};
  int32_t from_ = 0, to_ = 0;
};

// Samples a run of n pixels whose texels all lie on the pixels (a multiple of 8 of them; returns
// how many): an unturned sprite from its rows premultiplied ahead, else from the picture.
int32_t sample_run(uint32_t* row, int32_t n, const Source& src, PremultipliedRows& ahead, int64_t fx, int64_t gy,
                   int64_t sx, int64_t sy, bool plain, uint32_t colour) {
  if (sy == 0) {
    const int32_t first = static_cast<int32_t>(fx >> 32), last = static_cast<int32_t>((fx + (n - 1) * sx) >> 32);
    const RunTexels rows =
        ahead.rows(src, static_cast<int32_t>(gy >> 32), std::min(first, last), std::max(first, last) + 2);
    return sample_run_avx2<true>(row, n, rows, fx, gy & 0xFFFFFFFFll, sx, 0, plain, colour);
  }
  const RunTexels picture{src.px, src.px + src.stride, static_cast<int32_t>(src.stride), src.left, src.top};
  return sample_run_avx2<false>(row, n, picture, fx, gy, sx, sy, plain, colour);
}

}  // namespace

void set_affine_simd(bool on) { g_simd = on; }

namespace {

// Rows [area.y0, area.y1) of the area, each from the left edge of the sprite's box.
void draw_rows(uint32_t* frame, int32_t width, const Box& area, const Source& src, const Placement& p) {
  const bool plain = p.colour == 0xFFFFFFFFu;
  const bool vector = !p.exact && kHasAvx2 && g_simd.load(std::memory_order_relaxed);
  const int64_t step_x = static_cast<int64_t>(p.a * kOne), step_y = static_cast<int64_t>(p.d * kOne);
  const int32_t ox = p.box.x0;  // where each row's stepping starts, whatever the area
  PremultipliedRows ahead;
  for (int32_t y = area.y0; y < area.y1; ++y) {
    int32_t xs, xe;
    if (!row_span(p, area, y, src.u0 - 1.0, src.u1 + 1.0, src.v0 - 1.0, src.v1 + 1.0, xs, xe)) continue;
    uint32_t* row = frame + static_cast<size_t>(y) * width;
    const double fy = y + 0.5;
    const int64_t skip = int64_t{xs} - ox;
    int64_t lx = static_cast<int64_t>(std::floor((p.a * (ox + 0.5) + p.b * fy + p.c) * kOne)) + skip * step_x;
    int64_t ly = static_cast<int64_t>(std::floor((p.d * (ox + 0.5) + p.e * fy + p.f) * kOne)) + skip * step_y;
    int64_t k0 = 0, k1 = 0;
    if (vector) inner_steps(src, lx - kHalf, ly - kHalf, step_x, step_y, xe - xs, k0, k1);
    for (int32_t x = xs; x < xe; ++x, lx += step_x, ly += step_y) {
      if (x - xs == k0 && k1 - k0 >= 8) {
        const int32_t done = sample_run(row + x, static_cast<int32_t>(k1 - k0), src, ahead, lx - kHalf, ly - kHalf,
                                        step_x, step_y, plain, p.colour);
        x += done, lx += done * step_x, ly += done * step_y;
        if (x >= xe) break;
      }
      sample_pixel(row[x], src, p, plain, lx, ly);
    }
  }
}

}  // namespace

void draw_affine(uint32_t* frame, int32_t width, const Box& area, const Sprite& s, const Placement& p) {
  Source src{};
  src.u0 = std::max(0, -p.left), src.u1 = std::min(p.rw, s.width - p.left);
  src.v0 = std::max(0, -p.top), src.v1 = std::min(p.rh, s.height - p.top);
  if (src.u1 <= src.u0 || src.v1 <= src.v0) return;
  src.px = s.pixels.data();
  src.stride = s.width;
  src.origin = int64_t{p.top} * src.stride + p.left;
  src.left = p.left, src.top = p.top;
  draw_rows(frame, width, area, src, p);
}

}  // namespace kuv::render
