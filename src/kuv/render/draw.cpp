// Where a sprite lands on the screen and how its pixels are drawn there.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "kuv/render/affine.h"
#include "kuv/render/codec.h"
#include "kuv/render/compose.h"
#include "kuv/render/pixel_math.h"

namespace kuv::render {

// Turns a sprite's info fields into a place on the screen and draws its pixels there. place_sprite
// fills a Placement, and its early returns leave before visible is set, so the draw functions do
// nothing with it. draw_sprite draws inside a clip box: a simple placement is blitted row by row
// in draw_simple, the others go through draw_general, which maps screen pixels back into the
// source rectangle. draw_sprite_onto uses the general path for a picture with its own alpha. Boxes
// are half-open, and disjoint ones intersect to an inverted box, so test empty() before looping.
Box intersect(const Box& a, const Box& b) {
  return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr uint32_t kNearestOption = 0xFFFFFFFFu;
constexpr int64_t kFarOut = int64_t{1} << 29;

// Casting NaN or an out-of-range double to int is undefined, so NaN becomes 0 and the rest is held
// within ±1e9 first.
int32_t clamp_int(double v) { return std::isnan(v) ? 0 : static_cast<int32_t>(std::clamp(v, -1e9, 1e9)); }

bool is_whole_turn(float degrees) { return std::fmod(degrees, 360.0f) == 0.0f; }

}  // namespace

Placement place_sprite(Sprite& s, uint32_t now) {
  Placement p;
  if (!s.info[KUV_INFO_SHOWN] || s.pixels.empty()) return p;
  uint32_t colour = s.info[KUV_INFO_COLOR];
  // A fade of 256 keeps the alpha whole: 255 * 128 >> 8 gives 127 at half fade. A product that
  // shifts down to 0 counts as not shown.
  uint32_t alpha = ((colour >> 24) * static_cast<uint32_t>(std::clamp(s.fade, 0, 256))) >> 8;
  if (alpha == 0) return p;
  p.colour = (colour & 0x00FFFFFFu) | (alpha << 24);
  p.left = info_int(s, KUV_INFO_RECT_LEFT);
  p.top = info_int(s, KUV_INFO_RECT_TOP);
  // A rectangle this far out holds no pixel of any sprite (a side is at most 2^26).
  if (std::abs(int64_t{p.left}) > kFarOut || std::abs(int64_t{p.top}) > kFarOut) return p;
  // Taken in 64 bits, since the difference of two int32 edges can overflow 32.
  int64_t rw = int64_t{info_int(s, KUV_INFO_RECT_RIGHT)} - p.left;
  int64_t rh = int64_t{info_int(s, KUV_INFO_RECT_BOTTOM)} - p.top;
  if (rw <= 0 || rh <= 0 || rw > kMaxSide || rh > kMaxSide) return p;
  p.rw = static_cast<int32_t>(rw);
  p.rh = static_cast<int32_t>(rh);
  p.mode = info_int(s, KUV_INFO_RENDER_MODE);
  if (p.mode < KUV_BLEND_NONE || p.mode > KUV_BLEND_SCREEN) p.mode = KUV_BLEND_ALPHA;
  p.option = s.info[KUV_INFO_OPTION];
  float x = info_float(s, KUV_INFO_X) + info_int(s, KUV_INFO_OFFSET_X);
  float y = info_float(s, KUV_INFO_Y) + info_int(s, KUV_INFO_OFFSET_Y);
  if (!std::isfinite(x) || !std::isfinite(y)) return p;
  const float deg = kPi / 180.0f;
  // Turning about the Y axis is drawn flat, as a horizontal squeeze by the cosine: 60 degrees
  // halves the width, and past 90 the scale goes negative and mirrors the sprite.
  float sx = info_float(s, KUV_INFO_SCALE_X) * std::cos(info_float(s, KUV_INFO_ROTATE_Y) * deg);
  float sy = info_float(s, KUV_INFO_SCALE_Y) * std::cos(info_float(s, KUV_INFO_ROTATE_X) * deg);
  float turn = info_float(s, KUV_INFO_ROTATE_Z);
  if (!std::isfinite(sx) || !std::isfinite(sy) || !std::isfinite(turn)) return p;
  // This call can also end a wave whose fade has run out, which is why the sprite is not const
  // here.
  p.wave_amplitude = wave_amplitude(s.wave, now);
  p.wave_phase = wave_phase(s.wave, now);
  p.wave_frequency = s.wave.frequency;
  bool unit = sx == 1.0f && sy == 1.0f && is_whole_turn(turn);
  // Simple means source pixels map one to one onto screen pixels, with no filter, so rows can be
  // copied or blended directly. In this case the affine fields a to f are not filled in.
  p.simple = unit && p.wave_amplitude == 0 && (p.option == 0 || p.option == kNearestOption) &&
             (p.mode == KUV_BLEND_ALPHA || p.mode == KUV_BLEND_NONE);
  p.exact = unit || p.option == kNearestOption;
  p.visible = true;
  if (p.simple) {
    p.x = clamp_int(std::round(x));
    p.y = clamp_int(std::round(y));
    p.box = {p.x, p.y, clamp_int(static_cast<double>(p.x) + p.rw), clamp_int(static_cast<double>(p.y) + p.rh)};
    return p;
  }
  // The inverse map below divides by the scales, so a sprite squeezed to almost nothing is dropped
  // instead.
  if (std::fabs(sx) < 1e-4f || std::fabs(sy) < 1e-4f) {
    p.visible = false;
    return p;
  }
  // The pivot for scaling and turning, in rectangle coordinates: the middle plus the centre
  // offset. cx and cy are the same point on the screen.
  float clx = p.rw / 2.0f + info_int(s, KUV_INFO_CENTER_X);
  float cly = p.rh / 2.0f + info_int(s, KUV_INFO_CENTER_Y);
  float cx = x + clx, cy = y + cly;
  float cs = std::cos(turn * deg), sn = std::sin(turn * deg);
  // Exact values, so that rounding in sin and cos does not tilt an unturned sprite.
  if (is_whole_turn(turn)) cs = 1, sn = 0;
  // The inverse map, from screen to rectangle. With scale 2, no turn, x = 10 and a 100 wide
  // rectangle, a is 0.5, clx 50, cx 60 and c 20, so screen x -40 maps to 0 and 160 to 100.
  p.a = cs / sx;
  p.b = sn / sx;
  p.c = clx - p.a * cx - p.b * cy;
  p.d = -sn / sy;
  p.e = cs / sy;
  p.f = cly - p.d * cx - p.e * cy;
  // The four corners go through the forward map, and their extremes bound the turned rectangle.
  float minx = 1e30f, miny = 1e30f, maxx = -1e30f, maxy = -1e30f;
  for (int corner = 0; corner < 4; ++corner) {
    float lx = (corner & 1) ? p.rw : 0, ly = (corner & 2) ? p.rh : 0;
    float ux = (lx - clx) * sx, uy = (ly - cly) * sy;
    float px = cx + cs * ux - sn * uy, py = cy + sn * ux + cs * uy;
    minx = std::min(minx, px), maxx = std::max(maxx, px);
    miny = std::min(miny, py), maxy = std::max(maxy, py);
  }
  // The wave shifts pixels in rectangle units, so its amplitude is scaled to screen size; the
  // larger scale covers any turn. One more pixel is margin.
  float reach = std::fabs(p.wave_amplitude) * std::max(std::fabs(sx), std::fabs(sy)) + 1;
  p.box = {clamp_int(std::floor(minx - reach)), clamp_int(std::floor(miny - reach)),
           clamp_int(std::ceil(maxx + reach)), clamp_int(std::ceil(maxy + reach))};
  return p;
}

namespace {

// The sprite's texel at (x, y) of the source rectangle, transparent outside it or the pixels.
inline uint32_t texel(const Sprite& s, const Placement& p, int32_t x, int32_t y) {
  if (x < 0 || y < 0 || x >= p.rw || y >= p.rh) return 0;
  int64_t sx = int64_t{p.left} + x, sy = int64_t{p.top} + y;
  if (sx < 0 || sy < 0 || sx >= s.width || sy >= s.height) return 0;
  return s.pixels[static_cast<size_t>(sy) * s.width + static_cast<size_t>(sx)];
}

// Without exact, blends the four nearest texels. They are premultiplied first, so the colour of
// transparent texels does not bleed into the edges.
Premul sample(const Sprite& s, const Placement& p, float lx, float ly) {
  if (p.exact) return premultiply(texel(s, p, static_cast<int32_t>(std::floor(lx)), static_cast<int32_t>(std::floor(ly))));
  // Texel centres lie at halves: lx = 3.75 gives fx = 3.25, so texel 3 weighs 192 and texel 4
  // weighs 64 out of 256.
  float fx = lx - 0.5f, fy = ly - 0.5f;
  float x0f = std::floor(fx), y0f = std::floor(fy);
  int32_t x0 = static_cast<int32_t>(x0f), y0 = static_cast<int32_t>(y0f);
  uint32_t wx = static_cast<uint32_t>((fx - x0f) * 256), wy = static_cast<uint32_t>((fy - y0f) * 256);
  Premul t[4] = {premultiply(texel(s, p, x0, y0)), premultiply(texel(s, p, x0 + 1, y0)),
                 premultiply(texel(s, p, x0, y0 + 1)), premultiply(texel(s, p, x0 + 1, y0 + 1))};
  uint32_t w[4] = {(256 - wx) * (256 - wy), wx * (256 - wy), (256 - wx) * wy, wx * wy};
  Premul out{0, 0, 0, 0};
  for (int i = 0; i < 4; ++i) {
    out.b += t[i].b * w[i];
    out.g += t[i].g * w[i];
    out.r += t[i].r * w[i];
    out.a += t[i].a * w[i];
  }
  // The four weights add up to 65536, so the shift by 16 restores the scale and 32768 rounds to
  // nearest.
  return {(out.b + 32768) >> 16, (out.g + 32768) >> 16, (out.r + 32768) >> 16, (out.a + 32768) >> 16};
}

// Filter options applied to a premultiplied colour.
void apply_option(Premul& c, uint32_t option) {
  switch (option) {
    case 1:
    case 2: {
      // The factors add up to 256, so grey cannot exceed alpha and the colour stays validly
      // premultiplied.
      uint32_t grey = (c.r * 77 + c.g * 150 + c.b * 29) >> 8;
      c.r = c.g = c.b = grey;
      if (option == 2) {
        // Scaled by alpha because the channels are premultiplied: 32 at alpha 255, 16 at alpha
        // 128.
        uint32_t tint = 32 * c.a / 255;
        c.r = std::min(c.a, grey + tint);
        c.b = grey > tint ? grey - tint : 0;
      }
      break;
    }
    case 3: c.r = c.a - c.r, c.g = c.a - c.g, c.b = c.a - c.b; break;
    case 4: c.r >>= 1, c.g >>= 1, c.b >>= 1; break;
    default: break;
  }
}

// Straight-alpha over onto a picture that has its own alpha.
inline uint32_t over_pixel(uint32_t d, const Premul& c) {
  Premul dp = premultiply(d);
  uint32_t ia = 255 - c.a;
  uint32_t a = c.a + mul255(dp.a, ia);
  if (a == 0) return 0;
  uint32_t r = c.r + mul255(dp.r, ia), g = c.g + mul255(dp.g, ia), b = c.b + mul255(dp.b, ia);
  // Divides the alpha back out, rounded: v = 64 at a = 128 gives 128. The early return above keeps
  // a from being 0.
  auto un = [a](uint32_t v) { return std::min(255u, (v * 255 + a / 2) / a); };
  return (a << 24) | (un(r) << 16) | (un(g) << 8) | un(b);
}

template <bool kOnto>
void draw_general(uint32_t* frame, int32_t width, const Box& area, const Sprite& s, const Placement& p) {
  // Plain scaling and turning, with no wave, filter or special blend, is handed to draw_affine.
  if (!kOnto && p.wave_amplitude == 0 && (p.option == 0 || p.option == kNearestOption) &&
      (p.mode == KUV_BLEND_ALPHA || p.mode == KUV_BLEND_NONE)) {
    draw_affine(frame, width, area, s, p);
    return;
  }
  // The low byte 5 selects the mosaic and the next byte its size: 0x305 gives cells of 6 texels.
  const bool mosaic = (p.option & 0xFF) == 5 && (p.option >> 8) >= 1 && (p.option >> 8) <= 8;
  const float cell = mosaic ? 2.0f * (p.option >> 8) : 1.0f;
  const bool wave = p.wave_amplitude != 0;
  // The frequency counts whole sine periods over the rectangle's height, which place_sprite has
  // checked to be above 0.
  const float wave_step = 2 * kPi * p.wave_frequency / p.rh;
  for (int32_t y = area.y0; y < area.y1; ++y) {
    uint32_t* row = frame + static_cast<size_t>(y) * width;
    float fy = y + 0.5f;
    for (int32_t x = area.x0; x < area.x1; ++x) {
      float fx = x + 0.5f;
      float lx = p.a * fx + p.b * fy + p.c, ly = p.d * fx + p.e * fy + p.f;
      if (wave) lx -= p.wave_amplitude * std::sin(p.wave_phase + wave_step * ly);
      // Leaves one texel of margin, since blended samples just outside the rectangle still pick up
      // its border texels.
      if (lx < -1 || ly < -1 || lx > p.rw + 1 || ly > p.rh + 1) continue;
      if (mosaic) {
        // Every pixel of a cell takes the texel at the cell's centre. The upper limit keeps a
        // cut-off last cell inside: with width 8 and cells of 6, centre 9 becomes 7.5.
        lx = std::min(std::floor(lx / cell) * cell + cell / 2, p.rw - 0.5f);
        ly = std::min(std::floor(ly / cell) * cell + cell / 2, p.rh - 0.5f);
      }
      Premul c = sample(s, p, lx, ly);
      if (c.a == 0 && p.mode != KUV_BLEND_ADD) continue;
      // The filter works on the texel's own colour; applied after the sprite's colour, an
      // inversion would invert that too.
      apply_option(c, p.option);
      apply_colour(c, p.colour);
      row[x] = kOnto ? over_pixel(row[x], c) : blend_pixel(row[x], c, p.mode);
    }
  }
}

void draw_simple(uint32_t* frame, int32_t width, const Box& area, Sprite& s, const Placement& p) {
  // Columns and rows of the source rectangle that lie on the pixels.
  int32_t u0 = std::max({0, -p.left, area.x0 - p.x});
  int32_t u1 = std::min({p.rw, s.width - p.left, area.x1 - p.x});
  int32_t v0 = std::max({0, -p.top, area.y0 - p.y});
  int32_t v1 = std::min({p.rh, s.height - p.top, area.y1 - p.y});
  if (u1 <= u0 || v1 <= v0) return;
  const bool plain = p.colour == 0xFFFFFFFFu;
  // collect in frame.cpp tests the same colour before asking sprite_is_opaque ahead of the worker
  // threads, so keep the two conditions in step.
  const bool copy = plain && sprite_is_opaque(s);
  const int32_t n = u1 - u0;
  for (int32_t v = v0; v < v1; ++v) {
    const uint32_t* src = s.pixels.data() + static_cast<size_t>(p.top + v) * s.width + (p.left + u0);
    uint32_t* dst = frame + static_cast<size_t>(p.y + v) * width + (p.x + u0);
    if (copy)
      std::memcpy(dst, src, static_cast<size_t>(n) * 4);
    else if (plain)
      blend_span(dst, src, n);
    else
      blend_span_colour(dst, src, n, p.colour);
  }
}

}  // namespace

void draw_sprite(uint32_t* frame, int32_t width, int32_t height, const Box& clip, Sprite& s,
                 const Placement& p) {
  if (!p.visible) return;
  // The clip may be one band of a frame shared among threads; cutting to the frame as well keeps
  // every row index in range.
  Box area = intersect(intersect(p.box, clip), Box{0, 0, width, height});
  if (area.empty()) return;
  if (p.simple)
    draw_simple(frame, width, area, s, p);
  else
    draw_general<false>(frame, width, area, s, p);
}

void draw_sprite_onto(uint32_t* pixels, int32_t width, int32_t height, Sprite& s, const Placement& p) {
  if (!p.visible) return;
  Box area = intersect(p.box, Box{0, 0, width, height});
  if (area.empty()) return;
  // A copy, because the caller's placement is const and a simple one lacks the affine fields.
  Placement general = p;
  if (p.simple) {
    // The general path with the identity map: rectangle-local = screen - position.
    general.exact = true;
    // Pixel 12 with p.x = 10 is sampled at 12.5 - 10 = 2.5, which floors to texel 2.
    general.a = 1, general.b = 0, general.c = -static_cast<float>(p.x);
    general.d = 0, general.e = 1, general.f = -static_cast<float>(p.y);
  }
  draw_general<true>(pixels, width, area, s, general);
}

}  // namespace kuv::render
