// Sprite-to-sprite operations: mixing, channel copies, alpha removal and masks, blurs, the alpha
// copy and the stretch. Rectangles are clipped to both sprites; a sprite may be its own source.
#include <algorithm>
#include <cmath>

#include "kuv/render/compose.h"

using namespace kuv::render;

namespace {

// A region of w x h pixels at (x, y) in dst and (sx, sy) in src, clipped to both (in 64 bits, so
// that no value from a script can overflow).
struct Region {
  int64_t x, y, sx, sy, w, h;
};

// Returns false when nothing is left to draw, and the lengths in r may then be negative, so
// callers must stop there. With x = -5, sx = 2 and w = 10, the cut moves both starts by 5, giving
// x = 0, sx = 7 and w = 5.
bool clip_region(const Sprite& dst, const Sprite& src, Region& r) {
  auto cut = [](int64_t& a, int64_t& b, int64_t& len) {
    // Both starts move by the same amount, so each destination pixel keeps its source pixel
    // whichever side was negative.
    int64_t d = std::max({int64_t{0}, -a, -b});
    a += d, b += d, len -= d;
  };
  cut(r.x, r.sx, r.w);
  cut(r.y, r.sy, r.h);
  // The far edges are cut after the near ones, because these limits need starts that are already
  // non-negative.
  r.w = std::min({r.w, dst.width - r.x, src.width - r.sx});
  r.h = std::min({r.h, dst.height - r.y, src.height - r.sy});
  return r.w > 0 && r.h > 0;
}

// Product of two bytes scaled back to a byte and rounded to nearest: 255 leaves the other factor
// unchanged, and 128 with 128 gives 16511 / 255 = 64.
inline uint32_t mul255(uint32_t a, uint32_t b) { return (a * b + 127) / 255; }

// Straight-alpha source over a destination with its own alpha.
uint32_t over(uint32_t s, uint32_t d) {
  uint32_t sa = s >> 24, da = d >> 24;
  // These two exits also guarantee that sa is at least 1 below, so the division by a can't be by
  // zero. An empty destination takes the source pixel whole, colour and alpha.
  if (sa == 255 || da == 0) return s;
  if (sa == 0) return d;
  // keep is the share of the destination that still shows through. For source alpha 128 over an
  // opaque pixel it is 127 and a is 255, so a colour of 200 over 100 gives (25600 + 12700 + 127) /
  // 255 = 150.
  uint32_t keep = mul255(da, 255 - sa);
  uint32_t a = sa + keep;
  uint32_t out = a << 24;
  for (int shift = 0; shift < 24; shift += 8) {
    uint32_t c = (((s >> shift) & 0xFF) * sa + ((d >> shift) & 0xFF) * keep + a / 2) / a;
    out |= std::min(c, 255u) << shift;
  }
  return out;
}

// Source colour over the destination's colour; the destination keeps its alpha.
uint32_t over_keep_alpha(uint32_t s, uint32_t d) {
  // The weights sa and 255 - sa add up to 255, so no channel can pass 255 or spill into the next
  // one. The destination's alpha plays no part in the colour mix.
  uint32_t sa = s >> 24, out = d & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8)
    out |= ((((s >> shift) & 0xFF) * sa + ((d >> shift) & 0xFF) * (255 - sa) + 127) / 255) << shift;
  return out;
}

// Runs f(dst pixel, src pixel) over the clipped region; src is copied first when it is dst.
template <class F>
int32_t each_pixel(KuvHandle dst_h, int32_t x, int32_t y, int32_t w, int32_t h, KuvHandle src_h,
                   int32_t sx, int32_t sy, F&& f) {
  // The lock covers the lookups and the whole loop, so the sprite pointers stay valid while they
  // are used. KuvAlphaCopyFilter arrives here already holding it, so the store mutex must let one
  // thread take it again.
  StoreLock lock(store_mutex());
  Sprite* dst = sprite_get(dst_h);
  Sprite* src = sprite_get(src_h);
  if (!dst || !src) return 0;
  Region r{x, y, sx, sy, w, h};
  // An empty overlap counts as success; 0 is kept for a handle that finds no sprite.
  if (!clip_region(*dst, *src, r)) return 1;
  uint32_t* dp = sprite_pixels(*dst);
  std::vector<uint32_t> copy;
  const uint32_t* sp = sprite_pixels(*src);
  // Without the snapshot, overlapping areas would read pixels this loop has just written: copying
  // a row one pixel to the right would spread its first pixel along the whole row.
  if (src == dst) {
    copy.assign(sp, sp + dst->pixels.size());
    sp = copy.data();
  }
  for (int32_t j = 0; j < r.h; ++j) {
    uint32_t* drow = dp + static_cast<size_t>(r.y + j) * dst->width + r.x;
    const uint32_t* srow = sp + static_cast<size_t>(r.sy + j) * src->width + r.sx;
    for (int32_t i = 0; i < r.w; ++i) f(drow[i], srow[i]);
  }
  touch(*dst, true);
  return 1;
}

// Like each_pixel but for a single sprite, changing its pixels in place, so no snapshot is needed.
// The sprite is touched even when the rectangle misses it.
template <class F>
int32_t each_own_pixel(KuvHandle dst_h, int32_t x, int32_t y, int32_t w, int32_t h, F&& f) {
  return with_sprite(dst_h, 0, [&](Sprite& s) {
    auto end = [](int32_t a, int32_t len) {
      // Turns a start and a size into an end, summed in 64 bits and capped: 2147483000 + 1000
      // becomes INT32_MAX instead of wrapping to a negative edge. A negative size counts as 0.
      return static_cast<int32_t>(std::min<int64_t>(int64_t{a} + std::max(len, 0), INT32_MAX));
    };
    Box b = intersect(Box{0, 0, s.width, s.height}, Box{x, y, end(x, w), end(y, h)});
    uint32_t* px = sprite_pixels(s);
    for (int32_t j = b.y0; j < b.y1; ++j)
      for (int32_t i = b.x0; i < b.x1; ++i) f(px[static_cast<size_t>(j) * s.width + i]);
    touch(s, true);
    return 1;
  });
}

// Premultiplied float pictures for the filters.
struct Plane {
  int32_t w = 0, h = 0;
  std::vector<float> v;  // 4 floats per pixel: b, g, r, a (colour premultiplied)
  // There is no bounds check here, so callers clamp or loop within w and h.
  float* at(int32_t x, int32_t y) { return &v[(static_cast<size_t>(y) * w + x) * 4]; }
};

// Reads the top left w x h pixels. Rows are stepped by the sprite's own width, since the plane may
// be narrower than the sprite.
Plane to_plane(const Sprite& s, int32_t w, int32_t h) {
  Plane p{w, h, std::vector<float>(static_cast<size_t>(w) * h * 4)};
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint32_t px = s.pixels[static_cast<size_t>(y) * s.width + x];
      float a = (px >> 24) / 255.0f, *o = p.at(x, y);
      // Weighting colour by alpha keeps the hidden colour of transparent pixels from bleeding into
      // their neighbours in a blur. A red of 255 at alpha 128 is stored as 128, next to an alpha
      // of 128.
      for (int c = 0; c < 3; ++c) o[c] = ((px >> (8 * c)) & 0xFF) * a;
      o[3] = a * 255;
    }
  return p;
}

// Undoes to_plane by dividing the colour by alpha: a stored red of 128 at alpha 128 comes back as
// 128 * 255 / 128 = 255. Pixels of s outside the plane are left alone.
void from_plane(Plane& p, Sprite& s) {
  for (int32_t y = 0; y < p.h; ++y)
    for (int32_t x = 0; x < p.w; ++x) {
      float* o = p.at(x, y);
      uint32_t a = static_cast<uint32_t>(std::clamp(std::lround(o[3]), 0L, 255L));
      uint32_t out = a << 24;
      // An alpha that rounds to 0 writes a fully zero pixel, which also keeps the division below
      // away from a zero o[3].
      if (a)
        for (int c = 0; c < 3; ++c)
          out |= static_cast<uint32_t>(std::clamp(std::lround(o[c] * 255.0f / o[3]), 0L, 255L)) << (8 * c);
      s.pixels[static_cast<size_t>(y) * s.width + x] = out;
    }
}

// One pass of a 1-D kernel along x (axis 0) or y (axis 1); edges repeat.
void convolve(Plane& p, const std::vector<float>& kernel, int axis) {
  // Kernels have an odd length, 2r + 1, with the centre at index r; a kernel of 5 weights gives r
  // = 2.
  int32_t r = static_cast<int32_t>(kernel.size() / 2);
  // Results go to a second plane because the neighbours still to be read from p must hold their
  // values from before this pass.
  Plane out = p;
  for (int32_t y = 0; y < p.h; ++y)
    for (int32_t x = 0; x < p.w; ++x) {
      float acc[4] = {0, 0, 0, 0};
      for (int32_t k = -r; k <= r; ++k) {
        int32_t xx = axis == 0 ? std::clamp(x + k, 0, p.w - 1) : x;
        int32_t yy = axis == 1 ? std::clamp(y + k, 0, p.h - 1) : y;
        const float* v = p.at(xx, yy);
        for (int c = 0; c < 4; ++c) acc[c] += v[c] * kernel[k + r];
      }
      std::copy(acc, acc + 4, out.at(x, y));
    }
  p = std::move(out);
}

// Runs a filter from src into dst over the area both share.
template <class F>
int32_t filter(KuvHandle dst_h, KuvHandle src_h, F&& f) {
  StoreLock lock(store_mutex());
  Sprite* dst = sprite_get(dst_h);
  Sprite* src = sprite_get(src_h);
  if (!dst || !src) return 0;
  // Both sprites are aligned at their top left corners, and destination pixels beyond the shared
  // area keep their values.
  int32_t w = std::min(dst->width, src->width), h = std::min(dst->height, src->height);
  // The returned pointers are dropped: these calls are made for their effect on the sprites,
  // before to_plane and from_plane index pixels directly.
  sprite_pixels(*dst);
  sprite_pixels(*src);
  if (w <= 0 || h <= 0) return 1;
  // The plane is a separate copy, so dst and src may be the same sprite. The filter may replace
  // the plane but must keep its size, which from_plane uses as its bounds.
  Plane p = to_plane(*src, w, h);
  f(p);
  from_plane(p, *dst);
  touch(*dst, true);
  return 1;
}

// Equal weights that add up to 1, so brightness is kept: radius 2 gives five weights of 0.2.
std::vector<float> box_kernel(int32_t radius) { return std::vector<float>(2 * radius + 1, 1.0f / (2 * radius + 1)); }

// Weights are divided by their sum, so cutting the curve off at the radius doesn't darken the
// picture. Radius 4 gives sigma 2 and nine weights, the outermost exp(-2), about 0.135 of the
// centre one.
std::vector<float> gauss_kernel(int32_t radius) {
  float sigma = std::max(0.5f, radius / 2.0f), sum = 0;
  std::vector<float> k(2 * radius + 1);
  for (int32_t i = -radius; i <= radius; ++i) sum += k[i + radius] = std::exp(-0.5f * i * i / (sigma * sigma));
  for (float& v : k) v /= sum;
  return k;
}

}  // namespace

extern "C" {

int32_t KuvMixSpriteToSprite(KuvHandle dst, int32_t x, int32_t y, int32_t w, int32_t h, KuvHandle src,
                             int32_t sx, int32_t sy) {
  return each_pixel(dst, x, y, w, h, src, sx, sy, [](uint32_t& d, uint32_t s) { d = over(s, d); });
}

int32_t KuvMixSpriteToSpriteEx(KuvHandle dst, int32_t x, int32_t y, int32_t w, int32_t h, KuvHandle src,
                               int32_t sx, int32_t sy) {
  return each_pixel(dst, x, y, w, h, src, sx, sy, [](uint32_t& d, uint32_t s) { d = over_keep_alpha(s, d); });
}

// The size comes after the source position here, unlike in the mixing functions, so the call below
// reorders the arguments for each_pixel.
int32_t KuvCopySpriteToSpriteRGB(KuvHandle dst, int32_t x, int32_t y, KuvHandle src, int32_t sx, int32_t sy,
                                 int32_t w, int32_t h) {
  return each_pixel(dst, x, y, w, h, src, sx, sy,
                    [](uint32_t& d, uint32_t s) { d = (d & 0xFF000000u) | (s & 0x00FFFFFFu); });
}

// Channels: 0 blue, 1 green, 2 red, 3 alpha.
int32_t KuvCopySpriteToSpriteChannel(KuvHandle dst, int32_t x, int32_t y, int32_t dst_channel, KuvHandle src,
                                     int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t src_channel) {
  // The range check must come before the shifts, as a channel of 4 would shift a 32-bit value by
  // 32, which C++ leaves undefined.
  if (dst_channel < 0 || dst_channel > 3 || src_channel < 0 || src_channel > 3) return 0;
  const int ds = 8 * dst_channel, ss = 8 * src_channel;
  return each_pixel(dst, x, y, w, h, src, sx, sy, [&](uint32_t& d, uint32_t s) {
    // Clears the target byte, then puts the source byte there: with source channel 3 and
    // destination channel 0, a source of 0x80112233 sets blue to 0x80 and leaves the rest.
    d = (d & ~(0xFFu << ds)) | (((s >> ss) & 0xFF) << ds);
  });
}

// Fully transparent pixels lose their colour too.
int32_t KuvSpriteDeleteNoAlpha(KuvHandle dst, int32_t x, int32_t y, int32_t w, int32_t h) {
  return each_own_pixel(dst, x, y, w, h, [](uint32_t& p) {
    if ((p >> 24) == 0) p = 0;
  });
}

// Every pixel that is not fully opaque is cleared.
int32_t KuvSpriteDeleteNoAlpha255(KuvHandle dst, int32_t x, int32_t y, int32_t w, int32_t h) {
  return each_own_pixel(dst, x, y, w, h, [](uint32_t& p) {
    if ((p >> 24) != 0xFF) p = 0;
  });
}

// The mask's alpha becomes the sprite's alpha; a mask without alpha (all 255) gives its grey
// (the blue byte) instead.
int32_t KuvSpriteMaskAlpha(KuvHandle dst, int32_t x, int32_t y, int32_t w, int32_t h, const KuvPixelBuffer* mask,
                           int32_t sx, int32_t sy) {
  // The buffer must hold 4 bytes for each pixel its size promises; 64 x 64 needs 16384. The
  // product is taken in 64 bits so that large sizes can't wrap past the test.
  if (!mask || !mask->pixels || mask->width <= 0 || mask->height <= 0 ||
      static_cast<int64_t>(mask->width) * mask->height * 4 > mask->bytes)
    return 0;
  StoreLock lock(store_mutex());
  Sprite* s = sprite_get(dst);
  if (!s) return 0;
  // Only lends the mask's size to clip_region; its pixels are never read.
  Sprite view;
  view.width = mask->width;
  view.height = mask->height;
  Region r{x, y, sx, sy, w, h};
  if (!clip_region(*s, view, r)) return 1;
  const size_t n = static_cast<size_t>(mask->width) * mask->height;
  // The whole mask is examined, not just the clipped part, so a single pixel with alpha below 255
  // anywhere makes every pixel use alpha instead of the blue byte.
  bool grey = std::all_of(mask->pixels, mask->pixels + n, [](uint32_t p) { return (p >> 24) == 0xFF; });
  uint32_t* px = sprite_pixels(*s);
  for (int32_t j = 0; j < r.h; ++j)
    for (int32_t i = 0; i < r.w; ++i) {
      uint32_t m = mask->pixels[static_cast<size_t>(r.sy + j) * mask->width + r.sx + i];
      uint32_t a = grey ? (m & 0xFF) : (m >> 24);
      uint32_t& p = px[static_cast<size_t>(r.y + j) * s->width + r.x + i];
      p = (p & 0x00FFFFFFu) | (a << 24);
    }
  touch(*s, true);
  return 1;
}

// a, b: horizontal and vertical radius (0..64); c: passes (1..4).
int32_t KuvBoxBlurFilter(KuvHandle dst, KuvHandle src, int32_t a, int32_t b, int32_t c) {
  // Out of range values are pulled in rather than refused, so 0 passes still runs one.
  a = std::clamp(a, 0, 64), b = std::clamp(b, 0, 64), c = std::clamp(c, 1, 4);
  return filter(dst, src, [&](Plane& p) {
    for (int32_t pass = 0; pass < c; ++pass) {
      // Blurring each axis by itself gives the same box as a square kernel for far fewer reads:
      // with both radii at 64, 258 per pixel instead of 16641. With both at 0 the source still
      // goes through the plane and is copied.
      if (a) convolve(p, box_kernel(a), 0);
      if (b) convolve(p, box_kernel(b), 1);
    }
  });
}

// v: radius in pixels (0..64), sigma v / 2.
int32_t KuvGaussianBlurFilter(KuvHandle dst, KuvHandle src, int32_t v) {
  v = std::clamp(v, 0, 64);
  return filter(dst, src, [&](Plane& p) {
    // Radius 0 leaves the plane as it is, so filter still copies the source into the destination.
    if (!v) return;
    convolve(p, gauss_kernel(v), 0);
    convolve(p, gauss_kernel(v), 1);
  });
}

// a: length in pixels (0..128) along angle (radians); c: samples (2..64, 0: one per pixel).
int32_t KuvMotionBlurFilter(KuvHandle dst, KuvHandle src, int32_t a, double angle, int32_t c) {
  a = std::clamp(a, 0, 128);
  if (!std::isfinite(angle)) angle = 0;
  // At least two samples are needed because t divides by samples - 1. A length of 10 with c = 0
  // takes 11 samples, one pixel apart; a length of 100 stops at 64.
  int32_t samples = c > 0 ? std::clamp(c, 2, 64) : std::clamp(a + 1, 2, 64);
  float dx = static_cast<float>(std::cos(angle)), dy = static_cast<float>(std::sin(angle));
  return filter(dst, src, [&](Plane& p) {
    if (!a) return;
    Plane out = p;
    for (int32_t y = 0; y < p.h; ++y)
      for (int32_t x = 0; x < p.w; ++x) {
        float acc[4] = {0, 0, 0, 0};
        for (int32_t k = 0; k < samples; ++k) {
          // t runs from 0 to a inclusive, so the streak starts at the pixel itself and reaches to
          // one side only, not centred on it.
          float t = a * static_cast<float>(k) / (samples - 1);
          int32_t xx = std::clamp(static_cast<int32_t>(std::lround(x + dx * t)), 0, p.w - 1);
          int32_t yy = std::clamp(static_cast<int32_t>(std::lround(y + dy * t)), 0, p.h - 1);
          const float* v = p.at(xx, yy);
          for (int ch = 0; ch < 4; ++ch) acc[ch] += v[ch] / samples;
        }
        std::copy(acc, acc + 4, out.at(x, y));
      }
    p = std::move(out);
  });
}

// The destination's alpha becomes the source's alpha x level / 255.
int32_t KuvAlphaCopyFilter(KuvHandle dst, KuvHandle src, int32_t level) {
  uint32_t l = static_cast<uint32_t>(std::clamp(level, 0, 255));
  // Taken before the sizes are read and held through each_pixel, so neither sprite can change
  // between the two steps.
  StoreLock lock(store_mutex());
  Sprite* d = sprite_get(dst);
  Sprite* s = sprite_get(src);
  if (!d || !s) return 0;
  return each_pixel(dst, 0, 0, std::min(d->width, s->width), std::min(d->height, s->height), src, 0, 0,
                    [&](uint32_t& dp, uint32_t sp) { dp = (dp & 0x00FFFFFFu) | (mul255(sp >> 24, l) << 24); });
}

// The whole source scaled to the whole destination: mode 0 nearest, others bilinear.
int32_t StretchImage(KuvHandle dst, KuvHandle src, int32_t mode, int32_t) {
  StoreLock lock(store_mutex());
  Sprite* d = sprite_get(dst);
  Sprite* s = sprite_get(src);
  if (!d || !s || s->width <= 0 || s->height <= 0) return 0;
  // Reading from a copy lets a sprite be stretched onto itself without sampling pixels already
  // written.
  std::vector<uint32_t> from(sprite_pixels(*s), sprite_pixels(*s) + s->pixels.size());
  uint32_t* to = sprite_pixels(*d);
  const float kx = static_cast<float>(s->width) / std::max(1, d->width);
  const float ky = static_cast<float>(s->height) / std::max(1, d->height);
  auto at = [&](int32_t x, int32_t y) {
    return from[static_cast<size_t>(std::clamp(y, 0, s->height - 1)) * s->width + std::clamp(x, 0, s->width - 1)];
  };
  for (int32_t y = 0; y < d->height; ++y)
    for (int32_t x = 0; x < d->width; ++x) {
      // Works from pixel centres. Shrinking 4 columns to 2 gives kx = 2, so column 0 lands at 1.0:
      // nearest takes source column 1, while bilinear, after taking off 0.5, mixes columns 0 and 1
      // equally.
      float fx = (x + 0.5f) * kx, fy = (y + 0.5f) * ky;
      uint32_t out;
      if (mode == 0) {
        out = at(static_cast<int32_t>(fx), static_cast<int32_t>(fy));
      } else {
        fx -= 0.5f, fy -= 0.5f;
        int32_t x0 = static_cast<int32_t>(std::floor(fx)), y0 = static_cast<int32_t>(std::floor(fy));
        float wx = fx - x0, wy = fy - y0;
        uint32_t t[4] = {at(x0, y0), at(x0 + 1, y0), at(x0, y0 + 1), at(x0 + 1, y0 + 1)};
        // The four weights add up to 1: wx = 0.25 and wy = 0.5 give 0.375, 0.125, 0.375 and 0.125.
        float w[4] = {(1 - wx) * (1 - wy), wx * (1 - wy), (1 - wx) * wy, wx * wy};
        out = 0;
        for (int sh = 0; sh < 32; sh += 8) {
          float acc = 0;
          for (int i = 0; i < 4; ++i) acc += ((t[i] >> sh) & 0xFF) * w[i];
          out |= static_cast<uint32_t>(std::clamp(std::lround(acc), 0L, 255L)) << sh;
        }
      }
      to[static_cast<size_t>(y) * d->width + x] = out;
    }
  touch(*d, true);
  return 1;
}

}  // extern "C"
