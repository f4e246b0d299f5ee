#include "kuv/text/glyphs.h"

#include <algorithm>

namespace kuv::text {
namespace {

// Copies src (w x h) into dst (dw x dh) at (ox, oy), keeping the larger value.
void place_max(const std::vector<uint8_t>& src, int w, int h, std::vector<uint8_t>& dst, int dw, int ox, int oy) {
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = src.data() + static_cast<size_t>(y) * w;
    uint8_t* d = dst.data() + static_cast<size_t>(y + oy) * dw + ox;
    for (int x = 0; x < w; ++x) d[x] = std::max(d[x], s[x]);
  }
}

// A one-pixel outline: the 3 x 3 maximum of the plane.
std::vector<uint8_t> dilate(const std::vector<uint8_t>& plane, int w, int h) {
  std::vector<uint8_t> out(plane.size(), 0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t m = 0;
      for (int dy = -1; dy <= 1; ++dy) {
        const int yy = y + dy;
        if (yy < 0 || yy >= h) continue;
        for (int dx = -1; dx <= 1; ++dx) {
          const int xx = x + dx;
          if (xx >= 0 && xx < w) m = std::max(m, plane[static_cast<size_t>(yy) * w + xx]);
        }
      }
      out[static_cast<size_t>(y) * w + x] = m;
    }
  }
  return out;
}

// Where the glyph can hold coverage: the cell's ink moved and grown by the effect.
void place_ink(const Coverage& cell, int effect, Glyph& g) {
  if (cell.ink_x1 <= cell.ink_x0 || cell.ink_y1 <= cell.ink_y0) {
    g.ink_x0 = g.ink_y0 = g.ink_x1 = g.ink_y1 = 0;
    return;
  }
  // The effects reach 0 (plain), 2 (edge, shadow) or 4 (both) past the cell's ink to the right and below.
  const int grow = (effect >= 1 && effect <= 3) ? effect_reach(effect) : 0;
  g.ink_x0 = cell.ink_x0;
  g.ink_y0 = cell.ink_y0;
  g.ink_x1 = std::min(cell.ink_x1 + grow, g.width);
  g.ink_y1 = std::min(cell.ink_y1 + grow, g.height);
}

}  // namespace

int effect_reach(int effect) {
  switch (effect) {
    case 1: return 2;
    case 2: return 2;
    case 3: return 4;
    default: return 0;
  }
}

void build_glyph(const Coverage& cell, int effect, Glyph& out) {
  const int reach = effect_reach(effect);
  out.advance = cell.width;
  out.width = cell.width + reach;
  out.height = cell.height + reach;
  const size_t area = static_cast<size_t>(out.width) * out.height;
  out.body.assign(area, 0);
  out.edge.clear();
  if (effect < 1 || effect > 3) {
    out.body = cell.alpha;
    place_ink(cell, effect, out);
    return;
  }
  // Edge styles move the body one pixel in so that the outline stays inside the cell.
  const int inset = (effect == 2) ? 0 : 1;
  place_max(cell.alpha, cell.width, cell.height, out.body, out.width, inset, inset);
  out.edge.assign(area, 0);
  if (effect == 1) {
    out.edge = dilate(out.body, out.width, out.height);
  } else if (effect == 2) {
    place_max(cell.alpha, cell.width, cell.height, out.edge, out.width, 2, 2);
  } else {
    std::vector<uint8_t> outline = dilate(out.body, out.width, out.height);
    const int w = out.width - 2, h = out.height - 2;  // the outline's shadow, two pixels down and right
    std::vector<uint8_t> part(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
      std::copy_n(outline.begin() + static_cast<long>(y) * out.width, w, part.begin() + static_cast<long>(y) * w);
    out.edge = outline;
    place_max(part, w, h, out.edge, out.width, 2, 2);
  }
  place_ink(cell, effect, out);
}

const Glyph* GlyphCache::find(const GlyphKey& key) const {
  auto it = map_.find(key);
  return it == map_.end() ? nullptr : it->second.get();
}

const Glyph* GlyphCache::insert(const GlyphKey& key, Glyph glyph) {
  if (map_.size() >= kLimit) map_.clear();
  auto& slot = map_[key];
  slot = std::make_unique<Glyph>(std::move(glyph));
  return slot.get();
}

}  // namespace kuv::text
