// Span blends of straight-alpha pixels over an opaque frame: 4 pixels at a time with SSE2, whole
// runs of opaque pixels copied and runs of transparent ones skipped.
#include <emmintrin.h>
#include <immintrin.h>

#include <cstring>

#include "kuv/render/compose.h"

namespace kuv::render {

namespace {

// Rounded v / 255 for 16-bit lanes holding t = v + 128 (v up to 255 * 255): (t + (t >> 8)) >> 8.
inline __m128i div255(__m128i x) {
  return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
}

// Each pixel's alpha word copied into its four lanes (lanes hold B, G, R, A).
inline __m128i spread_alpha(__m128i px16) {
  return _mm_shufflehi_epi16(_mm_shufflelo_epi16(px16, 0xFF), 0xFF);
}

// Two pixels in 16-bit lanes: d + (s - d) * a / 255, computed as (s*a + d*(255-a)) / 255.
inline __m128i over2(__m128i s, __m128i d) {
  __m128i a = spread_alpha(s);
  __m128i ia = _mm_sub_epi16(_mm_set1_epi16(255), a);
  __m128i sum = _mm_add_epi16(_mm_mullo_epi16(s, a), _mm_mullo_epi16(d, ia));
  return div255(_mm_add_epi16(sum, _mm_set1_epi16(128)));
}

inline uint32_t over1(uint32_t s, uint32_t d) {
  uint32_t a = s >> 24, ia = 255 - a, out = 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    uint32_t v = ((s >> shift) & 0xFF) * a + ((d >> shift) & 0xFF) * ia + 128;
    out |= ((v + (v >> 8)) >> 8) << shift;
  }
  return out;
}

inline uint32_t scale1(uint32_t s, uint32_t colour) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    uint32_t v = ((s >> shift) & 0xFF) * ((colour >> shift) & 0xFF) + 128;
    out |= ((v + (v >> 8)) >> 8) << shift;
  }
  return out;
}

const __m128i kAlphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));

// The same blend 8 pixels at a time, for processors with AVX2 (chosen at run time). The unpacks
// and the pack work within each 128-bit half, so pixels come back in their places.
__attribute__((target("avx2"))) inline __m256i over8(__m256i s16, __m256i d16) {
  const __m256i spread = _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15,
                                          6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15);
  __m256i a = _mm256_shuffle_epi8(s16, spread);
  __m256i ia = _mm256_sub_epi16(_mm256_set1_epi16(255), a);
  __m256i sum = _mm256_add_epi16(_mm256_mullo_epi16(s16, a), _mm256_mullo_epi16(d16, ia));
  sum = _mm256_add_epi16(sum, _mm256_set1_epi16(128));
  return _mm256_srli_epi16(_mm256_add_epi16(sum, _mm256_srli_epi16(sum, 8)), 8);
}

__attribute__((target("avx2"))) int32_t blend_span_avx2(uint32_t* dst, const uint32_t* src, int32_t n) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i mask = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    __m256i alpha = _mm256_and_si256(s, mask);
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(alpha, mask)) == -1) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), s);
      continue;
    }
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(alpha, zero)) == -1) continue;
    __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
    __m256i lo = over8(_mm256_unpacklo_epi8(s, zero), _mm256_unpacklo_epi8(d, zero));
    __m256i hi = over8(_mm256_unpackhi_epi8(s, zero), _mm256_unpackhi_epi8(d, zero));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_or_si256(_mm256_packus_epi16(lo, hi), mask));
  }
  return i;
}

const bool kHasAvx2 = __builtin_cpu_supports("avx2");

}  // namespace

void blend_span(uint32_t* dst, const uint32_t* src, int32_t n) {
  const __m128i zero = _mm_setzero_si128();
  int32_t i = kHasAvx2 ? blend_span_avx2(dst, src, n) : 0;
  for (; i + 4 <= n; i += 4) {
    __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    __m128i alpha = _mm_and_si128(s, kAlphaMask);
    int opaque = _mm_movemask_epi8(_mm_cmpeq_epi32(alpha, kAlphaMask));
    if (opaque == 0xFFFF) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), s);
      continue;
    }
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, zero)) == 0xFFFF) continue;
    __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
    __m128i lo = over2(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero));
    __m128i hi = over2(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_or_si128(_mm_packus_epi16(lo, hi), kAlphaMask));
  }
  for (; i < n; ++i) dst[i] = over1(src[i], dst[i]);
}

void blend_span_colour(uint32_t* dst, const uint32_t* src, int32_t n, uint32_t colour) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i c = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(colour)), zero);
  const __m128i bias = _mm_set1_epi16(128);
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(s, kAlphaMask), zero)) == 0xFFFF) continue;
    __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
    __m128i slo = div255(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), c), bias));
    __m128i shi = div255(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), c), bias));
    __m128i lo = over2(slo, _mm_unpacklo_epi8(d, zero));
    __m128i hi = over2(shi, _mm_unpackhi_epi8(d, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_or_si128(_mm_packus_epi16(lo, hi), kAlphaMask));
  }
  for (; i < n; ++i) dst[i] = over1(scale1(src[i], colour), dst[i]);
}

}  // namespace kuv::render
