// Sprite creation and release, pixel access, painting, hit tests, the back-buffer copy and the
// target render list.
#include <algorithm>
#include <cmath>

#include "kuv/render/codec.h"
#include "kuv/render/compose.h"

using namespace kuv::render;

namespace {

// Shared by the three target list functions, which hold the store lock while using it. It keeps
// handles rather than pointers, so a sprite gone by the time of drawing is found missing and
// skipped.
std::vector<KuvHandle>& target_list() {
  static std::vector<KuvHandle> list;
  return list;
}

// Clips a rectangle {left, top, right, bottom} (0: the whole sprite) to the sprite.
Box clip_rect(const Sprite& s, const int32_t* rect) {
  // The rectangle holds corners, not a size, so {10, 10, 20, 20} covers 10 x 10 pixels.
  Box all{0, 0, s.width, s.height};
  if (!rect) return all;
  return intersect(all, Box{rect[0], rect[1], rect[2], rect[3]});
}

// Is the screen point inside what the sprite shows? Gives the texel under it.
bool point_in(Sprite& s, int32_t x, int32_t y, int32_t& tx, int32_t& ty) {
  Placement p = place_sprite(s, now_ms());
  if (!p.visible) return false;
  float lx, ly;
  // A simple placement needs only an offset; otherwise the point goes through the affine terms p.a
  // to p.f. Both use the pixel's centre, hence the added 0.5.
  if (p.simple) {
    lx = static_cast<float>(x - p.x) + 0.5f;
    ly = static_cast<float>(y - p.y) + 0.5f;
  } else {
    float fx = x + 0.5f, fy = y + 0.5f;
    lx = p.a * fx + p.b * fy + p.c;
    ly = p.d * fx + p.e * fy + p.f;
  }
  // Negative positions must be refused before the casts below, which cut towards zero and would
  // turn -0.3 into texel 0.
  if (lx < 0 || ly < 0 || lx >= p.rw || ly >= p.rh) return false;
  // The texel can still lie outside the sprite's pixels, so a caller that reads it must check the
  // bounds first, as KuvSpriteHit does.
  tx = p.left + static_cast<int32_t>(lx);
  ty = p.top + static_cast<int32_t>(ly);
  return true;
}

// Scales the region src of a picture into the region dst of another (bilinear, premultiplied).
void scale_into(const Sprite& from, const Box& src, Sprite& to, const Box& dst) {
  // Both boxes must be non-empty, or this divides by zero; KuvSpriteCopy checks that before
  // calling.
  float kx = static_cast<float>(src.x1 - src.x0) / (dst.x1 - dst.x0);
  float ky = static_cast<float>(src.y1 - src.y0) / (dst.y1 - dst.y0);
  auto at = [&](int32_t x, int32_t y) -> uint32_t {
    // Clamping to the source box first keeps pixels just outside it from bleeding into the edges.
    // Parts of the box that lie beyond the picture then read as transparent.
    x = std::clamp(x, src.x0, src.x1 - 1);
    y = std::clamp(y, src.y0, src.y1 - 1);
    if (x < 0 || y < 0 || x >= from.width || y >= from.height) return 0;
    return from.pixels[static_cast<size_t>(y) * from.width + x];
  };
  // Only the part of dst inside the picture is written, but positions are still measured from
  // dst.x0 and dst.y0, so a box starting at a negative coordinate is cropped, not squeezed.
  for (int32_t y = std::max(dst.y0, 0); y < std::min(dst.y1, to.height); ++y) {
    for (int32_t x = std::max(dst.x0, 0); x < std::min(dst.x1, to.width); ++x) {
      float fx = src.x0 + (x - dst.x0 + 0.5f) * kx - 0.5f, fy = src.y0 + (y - dst.y0 + 0.5f) * ky - 0.5f;
      int32_t x0 = static_cast<int32_t>(std::floor(fx)), y0 = static_cast<int32_t>(std::floor(fy));
      float wx = fx - x0, wy = fy - y0;
      uint32_t t[4] = {at(x0, y0), at(x0 + 1, y0), at(x0, y0 + 1), at(x0 + 1, y0 + 1)};
      float w[4] = {(1 - wx) * (1 - wy), wx * (1 - wy), (1 - wx) * wy, wx * wy};
      float acc[4] = {0, 0, 0, 0};
      for (int i = 0; i < 4; ++i) {
        // Colour is weighted by alpha as well as by distance. Opaque red mixed equally with a
        // fully transparent blue pixel gives alpha 128 and pure red, with no blue tint.
        float a = (t[i] >> 24) * w[i];
        acc[3] += a;
        for (int c = 0; c < 3; ++c) acc[c] += ((t[i] >> (8 * c)) & 0xFF) * a;
      }
      uint32_t out = 0;
      // Zero total alpha leaves the pixel at 0 and avoids dividing by it.
      if (acc[3] > 0) {
        out = static_cast<uint32_t>(std::lround(acc[3])) << 24;
        for (int c = 0; c < 3; ++c)
          out |= static_cast<uint32_t>(std::clamp(std::lround(acc[c] / acc[3]), 0L, 255L)) << (8 * c);
      }
      to.pixels[static_cast<size_t>(y) * to.width + x] = out;
    }
  }
}

}  // namespace

extern "C" {

KuvHandle KuvSpriteCreate(KuvHandle, int32_t width, int32_t height, int32_t priority) {
  return sprite_create(width, height, priority, false);
}

int32_t KuvSpriteRelease(KuvHandle, KuvHandle sprite) {
  StoreLock lock(store_mutex());
  if (!sprite_get(sprite)) return 0;
  sprite_release(sprite);
  return 1;
}

int32_t KuvSpriteReleaseArray(KuvHandle, const KuvHandle* list, int32_t count) {
  if (!list || count <= 0) return 0;
  StoreLock lock(store_mutex());
  // Handles aren't looked up first as in KuvSpriteRelease, so the result is 1 for any non-empty
  // list, whatever it holds.
  for (int32_t i = 0; i < count; ++i) sprite_release(list[i]);
  return 1;
}

// A new sprite of the target rectangle's right x bottom size holding the source region scaled
// into the target rectangle; cells scale with it.
KuvHandle KuvSpriteCopy(KuvHandle, KuvHandle source, const int32_t* source_rect, const int32_t* target_rect,
                        int32_t priority) {
  // The lock spans creation and scaling. from is found before sprite_create and used after it, so
  // this relies on creation leaving existing sprites where they are in memory.
  StoreLock lock(store_mutex());
  Sprite* from = sprite_get(source);
  if (!from || !target_rect) return 0;
  Box src = source_rect ? Box{source_rect[0], source_rect[1], source_rect[2], source_rect[3]}
                        : Box{0, 0, from->width, from->height};
  Box dst{target_rect[0], target_rect[1], target_rect[2], target_rect[3]};
  // Bounds every coordinate, so the widths and heights subtracted later can't overflow.
  auto sane = [](const Box& b) {
    for (int32_t v : {b.x0, b.y0, b.x1, b.y1})
      if (v < -kMaxImageSide || v > 4 * kMaxImageSide) return false;
    return true;
  };
  if (src.empty() || dst.empty() || !sane(src) || !sane(dst) || dst.x1 > kMaxImageSide || dst.y1 > kMaxImageSide)
    return 0;
  // The size comes from the right and bottom edges, not the box: a target of {10, 10, 50, 40}
  // makes a 50 x 40 sprite with the picture in the 40 x 30 area from (10, 10).
  KuvHandle h = sprite_create(std::max(0, dst.x1), std::max(0, dst.y1), priority, false);
  Sprite* to = sprite_get(h);
  if (!to) return 0;
  sprite_pixels(*from);
  scale_into(*from, src, *to, dst);
  float kx = static_cast<float>(dst.x1 - dst.x0) / (src.x1 - src.x0);
  float ky = static_cast<float>(dst.y1 - dst.y0) / (src.y1 - src.y0);
  // Cell sizes are scaled by the same factors and cut to whole pixels: a cell 32 wide at 1.5
  // becomes 48, and one 33 wide becomes 49.
  set_info_int(*to, KUV_INFO_CELL_WIDTH, static_cast<int32_t>(info_int(*from, KUV_INFO_CELL_WIDTH) * kx));
  set_info_int(*to, KUV_INFO_CELL_HEIGHT, static_cast<int32_t>(info_int(*from, KUV_INFO_CELL_HEIGHT) * ky));
  return h;
}

uint32_t* KuvSpriteLock(KuvHandle sprite, int32_t* pitch, int32_t* lines) {
  // Cleared first, so a failed call leaves 0 in both. On success the pitch is counted in pixels,
  // not bytes.
  if (pitch) *pitch = 0;
  if (lines) *lines = 0;
  return with_sprite(sprite, static_cast<uint32_t*>(nullptr), [&](Sprite& s) -> uint32_t* {
    if (s.width == 0 || s.height == 0) return nullptr;
    // Counted only when a pointer is returned, so a null result needs no KuvSpriteUnlock. The
    // store lock isn't held by the caller afterwards; only this count marks the sprite as in use.
    ++s.locks;
    if (pitch) *pitch = s.width;
    if (lines) *lines = s.height;
    return sprite_pixels(s);
  });
}

int32_t KuvSpriteUnlock(KuvHandle sprite) {
  return with_sprite(sprite, 0, [](Sprite& s) {
    // An unlock without a matching lock is refused, which keeps the count from going below zero.
    if (s.locks == 0) return 0;
    --s.locks;
    // The caller wrote through a raw pointer, so the change is reported here, when it is done.
    touch(s, true);
    return 1;
  });
}

uint32_t KuvGetPixel(KuvHandle sprite, int32_t x, int32_t y) {
  return with_sprite(sprite, 0u, [&](Sprite& s) -> uint32_t {
    // Outside the sprite, or while it has no pixels, the answer is 0, which can't be told apart
    // from a transparent black pixel.
    if (x < 0 || y < 0 || x >= s.width || y >= s.height || s.pixels.empty()) return 0;
    return s.pixels[static_cast<size_t>(y) * s.width + x];
  });
}

int32_t KuvSetPixel(KuvHandle sprite, int32_t x, int32_t y, uint32_t argb) {
  return with_sprite(sprite, 0, [&](Sprite& s) {
    if (x < 0 || y < 0 || x >= s.width || y >= s.height) return 0;
    sprite_pixels(s)[static_cast<size_t>(y) * s.width + x] = argb;
    touch(s, true);
    return 1;
  });
}

int32_t KuvSpritePaint(KuvHandle sprite, const int32_t* rect, uint32_t argb) {
  return with_sprite(sprite, 0, [&](Sprite& s) {
    Box b = clip_rect(s, rect);
    uint32_t* px = sprite_pixels(s);
    for (int32_t y = b.y0; y < b.y1; ++y)
      std::fill_n(px + static_cast<size_t>(y) * s.width + b.x0, b.x1 - b.x0, argb);
    touch(s, true);
    return 1;
  });
}

int32_t KuvSpriteHit(KuvHandle sprite, int32_t x, int32_t y, int32_t flag) {
  return with_sprite(sprite, 0, [&](Sprite& s) {
    int32_t tx, ty;
    if (!point_in(s, x, y, tx, ty)) return 0;
    // With flag 0, anywhere in the shown rectangle is a hit; otherwise the texel under the point
    // must have some alpha.
    if (!flag) return 1;
    if (tx < 0 || ty < 0 || tx >= s.width || ty >= s.height) return 0;
    return (s.pixels[static_cast<size_t>(ty) * s.width + tx] >> 24) ? 1 : 0;
  });
}

KuvHandle KuvSpriteGetForeground(int32_t x, int32_t y) {
  StoreLock lock(store_mutex());
  KuvHandle best = 0;
  Sprite* front = nullptr;
  sprites().for_each([&](KuvHandle h, Sprite& s) {
    int32_t tx, ty;
    if (!point_in(s, x, y, tx, ty)) return;
    if (front) {
      int32_t pf = info_int(*front, KUV_INFO_PRIORITY), ps = info_int(s, KUV_INFO_PRIORITY);
      // The lower priority value is in front, and on a tie the higher order wins: of priorities 10
      // and 20, the sprite with 10 is returned. Alpha isn't examined, so a transparent area can
      // still be chosen.
      if (ps > pf || (ps == pf && s.order < front->order)) return;
    }
    front = &s;
    best = h;
  });
  return best;
}

int32_t KuvSpriteBackBafferCopy(KuvHandle sprite) {
  StoreLock lock(store_mutex());
  Sprite* s = sprite_get(sprite);
  const uint32_t* frame = presented_frame();
  if (!s || !frame) return 0;
  uint32_t* px = sprite_pixels(*s);
  // Copies the top left area both have in common without scaling; the rest of a larger sprite
  // keeps its pixels.
  int32_t w = std::min(s->width, frame_width()), h = std::min(s->height, frame_height());
  for (int32_t y = 0; y < h; ++y)
    std::copy_n(frame + static_cast<size_t>(y) * frame_width(), w, px + static_cast<size_t>(y) * s->width);
  touch(*s, true);
  return 1;
}

int32_t KuvTargetRenderListClear() {
  StoreLock lock(store_mutex());
  target_list().clear();
  return 1;
}

int32_t KuvTargetRenderListAdd(KuvHandle sprite) {
  StoreLock lock(store_mutex());
  // The handle is checked only at this moment, and duplicates are kept. The first one added after
  // a clear becomes the target.
  if (!sprite_get(sprite)) return 0;
  target_list().push_back(sprite);
  return 1;
}

// Draws every listed sprite after the first into the first, placed relative to its position.
int32_t KuvTargetRenderListDraw() {
  StoreLock lock(store_mutex());
  std::vector<KuvHandle>& list = target_list();
  Sprite* target = list.empty() ? nullptr : sprite_get(list[0]);
  if (!target || target->pixels.empty()) return 0;
  float tx = info_float(*target, KUV_INFO_X) + info_int(*target, KUV_INFO_OFFSET_X);
  float ty = info_float(*target, KUV_INFO_Y) + info_int(*target, KUV_INFO_OFFSET_Y);
  // Rounds to a whole pixel; the limit of 1e9 keeps the cast within int32_t, and a value that
  // isn't finite becomes 0.
  auto whole = [](float v) { return std::isfinite(v) ? static_cast<int32_t>(std::clamp(std::round(v), -1e9f, 1e9f)) : 0; };
  int32_t ix = whole(tx), iy = whole(ty);
  // Read once, so all sprites in this draw are placed for the same moment.
  uint32_t now = now_ms();
  for (size_t i = 1; i < list.size(); ++i) {
    Sprite* s = sprite_get(list[i]);
    // The target is skipped if listed again, as it would be drawn from the same pixels it is being
    // drawn into.
    if (!s || s == target) continue;
    Placement p = place_sprite(*s, now);
    if (!p.visible) continue;
    p.x -= ix, p.y -= iy;
    p.box = {p.box.x0 - ix, p.box.y0 - iy, p.box.x1 - ix, p.box.y1 - iy};
    // Target pixel (0, 0) stands for screen point (ix, iy), so the constant terms absorb that
    // shift: with p.a = 0.5, p.b = 0 and ix = 100, p.c grows by 50.
    p.c += p.a * ix + p.b * iy;
    p.f += p.d * ix + p.e * iy;
    draw_sprite_onto(target->pixels.data(), target->width, target->height, *s, p);
  }
  touch(*target, true);
  return 1;
}

}  // extern "C"
