/*
 * Hides freshly drawn text and gives it back bit by bit. AdvGlyphMaskAlloc sizes an alpha map and
 * an order map for the text box, a capture moves the sprite's alpha into the first and numbers the
 * pixels in the second, and AdvGlyphReveal copies the alpha back for the orders below a threshold.
 * The mask carries all state between the calls: bActive says that a capture took place, bLineOrder
 * how the orders were laid out, and lRevealedBelow which orders are finished. The calls therefore
 * run in the order alloc, capture, then reveals with a threshold that does not fall.
 */
#include "text/glyph_reveal.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/font.h"
#include "platform/log.h"
#include "platform/memory.h"
#include "platform/sprite.h"
#include "script/interpreter.h"
#include "core/context.h"
#include "text/markup.h"
#include "util/int32.h"

namespace {

// The part of the mask that lies inside the locked sprite: the mask rows can be wider than the
// sprite's pitch (stride = width + 8) and are never touched past it.
struct LockedArea {
  uint32_t* pixels = nullptr;
  int32_t pitch = 0;
  int32_t columns = 0;
  int32_t rows = 0;
};

// A failed lock returns an area with null pixels and no rows, and there is nothing to unlock;
// after a successful one the caller has to unlock the sprite.
LockedArea Lock(KuvHandle sprite, const AdvGlyphMask& mask) {
  LockedArea area;
  int32_t lines = 0;
  area.pixels = KuvSpriteLock(sprite, &area.pitch, &lines);
  if (!area.pixels) return area;
  area.columns = std::min(mask.lStride, area.pitch);
  area.rows = std::min(mask.lRows, lines);
  return area;
}

uint8_t Alpha(uint32_t pixel) { return static_cast<uint8_t>(pixel >> 24); }
uint32_t WithAlpha(uint32_t pixel, uint32_t alpha) { return (pixel & 0x00FFFFFFu) | (alpha << 24); }

// Orders are stored in 16 bits and stop at 65535 instead of wrapping, which would make late text
// appear first. With a stride of 808 the line at index 82 would start at 66256, so its pixels all
// share order 65535.
uint16_t Order(int64_t value) { return static_cast<uint16_t>(std::clamp<int64_t>(value, 0, 0xFFFF)); }

// Rows of one text line share their orders, and each further line starts one stride later: with
// stride 808 and unit 30, column 5 has order 5 in row 29 and 813 in row 30. Columns outside the
// locked area get alpha 0 but still an order, so that orders rise by one per column, which
// AdvGlyphReveal relies on to compute its columns.
void CaptureLines(const LockedArea& area, AdvGlyphMask& mask) {
  // A unit of 0 would divide by zero in the row test below.
  const int32_t unit = std::max(mask.lLineUnit, 1);
  int64_t base = 0;
  for (int32_t row = 0; row < mask.lRows; ++row) {
    if (row > 0 && row % unit == 0) base += mask.lStride;
    uint8_t* alpha = mask.lpAlpha + static_cast<size_t>(row) * mask.lStride;
    uint16_t* order = mask.lpOrder + static_cast<size_t>(row) * mask.lStride;
    uint32_t* pixels = row < area.rows ? area.pixels + static_cast<size_t>(row) * area.pitch : nullptr;
    for (int32_t column = 0; column < mask.lStride; ++column) {
      order[column] = Order(base + column);
      if (pixels && column < area.columns) {
        alpha[column] = Alpha(pixels[column]);
        pixels[column] = WithAlpha(pixels[column], 0);
      } else {
        alpha[column] = 0;
      }
    }
  }
}

struct Margins {
  int32_t left = 0, bottom = 0, right = 0;
};

// Pixels to add around a glyph for each font effect, so that its edge is hidden and revealed
// together with it. A negative left margin widens the rectangle to the left; other effects add
// nothing.
Margins MarginsFor(int32_t effect) {
  switch (effect) {
    case 0: return {-1, 1, 4};
    case 1:
    case 2: return {-2, 2, 4};
    case 3: return {-3, 4, 4};
    default: return {};
  }
}

// Fills rectangles one by one. A pixel already taken by an earlier (overlapping) rectangle keeps
// the alpha saved then: saving it again would save the 0 just written and hide it for good.
class GlyphFill {
 public:
  // Keeps references to the area and the mask, so both must outlive this object. One object has to
  // serve a whole capture, because taken_ remembers which pixels were already saved.
  GlyphFill(const LockedArea& area, AdvGlyphMask& mask)
      : area_(area), mask_(mask), taken_(static_cast<size_t>(mask.lSize), 0) {}

  // Clips the rectangle to the locked area, then numbers its pixels. With ramp the order rises by
  // one per column from the clipped left edge (base 64 and left 10 give column 12 order 66);
  // without it the whole rectangle has order base and appears at once.
  void Fill(AdvGlyphRect r, int64_t base, bool ramp) {
    const int32_t top = std::max(r.top, 0);
    const int32_t left = std::max(r.left, 0);
    const int32_t bottom = std::min(r.bottom, area_.rows);
    const int32_t right = std::min(r.right, area_.columns);
    for (int32_t row = top; row < bottom; ++row) {
      uint32_t* pixels = area_.pixels + static_cast<size_t>(row) * area_.pitch;
      const size_t line = static_cast<size_t>(row) * mask_.lStride;
      for (int32_t column = left; column < right; ++column) {
        const size_t at = line + column;
        const uint16_t order = Order(ramp ? base + (column - left) : base);
        if (!taken_[at]) {
          taken_[at] = 1;
          mask_.lpAlpha[at] = Alpha(pixels[column]);
          pixels[column] = WithAlpha(pixels[column], 0);
          mask_.lpOrder[at] = order;
        } else {
          // The lower order wins, so a shared pixel appears with the earlier of the overlapping
          // glyphs.
          mask_.lpOrder[at] = std::min(mask_.lpOrder[at], order);
        }
      }
    }
  }

 private:
  const LockedArea& area_;
  AdvGlyphMask& mask_;
  std::vector<uint8_t> taken_;
};

// The rectangles with their margins: a glyph that starts a line gets the left margin, the last
// glyph of a line the right margin, every glyph the bottom margin.
std::vector<AdvGlyphRect> WithMargins(const std::vector<AdvGlyphRect>& list, const Margins& m) {
  std::vector<AdvGlyphRect> out(list);
  for (size_t i = 0; i < out.size(); ++i) {
    // A new line is a step down of at least the previous glyph's height: tops 0 and 30 with a
    // height of 24 make two lines, while smaller shifts stay on one. The test reads the untouched
    // list, since the copy already has margins added.
    const bool startsLine = i == 0 || list[i].top - list[i - 1].top >= list[i - 1].bottom - list[i - 1].top;
    const bool endsLine =
        i + 1 == out.size() || list[i + 1].top - list[i].top >= list[i].bottom - list[i].top;
    if (startsLine) out[i].left += m.left;
    if (endsLine) out[i].right += m.right;
    out[i].bottom += m.bottom;
    out[i].left = std::max(out[i].left, 0);
    out[i].top = std::max(out[i].top, 0);
  }
  return out;
}

// Parts of the message shown earlier get order 0 and come back with the first reveal, while the
// new glyphs are numbered in list order.
void CaptureGlyphs(const LockedArea& area, AdvGlyphMask& mask, const AdvTextRevealMode& mode) {
  std::memset(mask.lpAlpha, 0, static_cast<size_t>(mask.lSize));
  std::memset(mask.lpOrder, 0, static_cast<size_t>(mask.lSize) * sizeof(uint16_t));
  const Margins margins = MarginsFor(KuvFontGetEffect());
  GlyphFill fill(area, mask);
  const std::vector<AdvGlyphRect>& done = AdvGlyphRectDoneList();
  for (const AdvGlyphRect& r : WithMargins(done, margins)) fill.Fill(r, 0, false);
  const std::vector<AdvGlyphRect>& list = AdvGlyphRectList();
  const std::vector<AdvGlyphRect> placed = WithMargins(list, margins);
  // Starting 64 orders later keeps the new glyphs hidden until the threshold passes 64.
  int64_t base = done.empty() ? 0 : 64;
  for (size_t i = 0; i < list.size(); ++i) {
    fill.Fill(placed[i], base, mode.type == 0);
    // Advances by the width without margins, so the margins overlap the neighbours' orders and do
    // not lengthen the sweep.
    base += list[i].right - list[i].left;
  }
}

// The pairs of lowest and highest order lie behind the lSize order values, in the extra room
// AdvGlyphMaskAlloc reserves.
uint16_t* RowRange(const AdvGlyphMask& mask, int32_t row) { return mask.lpOrder + mask.lSize + 2 * row; }

// Each row's lowest and highest order, so that a reveal can pass over rows it cannot change.
void RowRanges(AdvGlyphMask& mask) {
  for (int32_t row = 0; row < mask.lRows; ++row) {
    const uint16_t* order = mask.lpOrder + static_cast<size_t>(row) * mask.lStride;
    uint16_t low = 0xFFFF, high = 0;
    for (int32_t column = 0; column < mask.lStride; ++column) {
      low = std::min(low, order[column]);
      high = std::max(high, order[column]);
    }
    RowRange(mask, row)[0] = low;
    RowRange(mask, row)[1] = high;
  }
}

// Orders below low get their full saved alpha, those from low up to the threshold are fading, and
// later ones are left alone. The three arrays must not overlap.
void RevealRow(uint32_t* __restrict pixels, const uint8_t* __restrict alpha, const uint16_t* __restrict order,
               int32_t columns, int32_t low, int32_t threshold, bool fade) {
  for (int32_t column = 0; column < columns; ++column) {
    const int32_t o = order[column];
    if (o >= threshold) continue;
    const uint32_t a = alpha[column];
    uint32_t value = a;
    if (o >= low) {
      if (a == 0) continue;
      // With threshold 164, low is 100: order 132 gets 32 * 4 / 256, half of its alpha, and order
      // 100 all of it.
      if (fade) value = std::min<uint32_t>((static_cast<uint32_t>(low - o + 64) * a * 4) >> 8, 255);
    }
    pixels[column] = (pixels[column] & 0x00FFFFFFu) | (value << 24);
  }
}

}  // namespace

int32_t AdvGlyphLineHeight(int32_t fontSize, int32_t rubySize, int32_t effect) {
  return adv::WrapSum({AdvTextLayoutGet().lineInterval, fontSize, effect == 3 ? 2 : 0, AdvTextRubyLine(rubySize)});
}

// Can be called again, as the pointers are nulled. A new mask must start with null pointers,
// because AdvGlyphMaskAlloc frees first.
void AdvGlyphMaskFree(AdvGlyphMask* mask) {
  if (mask->lpAlpha) KuvMemoryFree(mask->lpAlpha);
  if (mask->lpOrder) KuvMemoryFree(mask->lpOrder);
  mask->lpAlpha = nullptr;
  mask->lpOrder = nullptr;
  mask->bActive = 0;
  mask->lSize = 0;
}

void AdvGlyphMaskAlloc(int32_t width, int32_t height, int32_t fontSize, int32_t rubySize, AdvGlyphMask* mask) {
  AdvGlyphMaskFree(mask);
  // A text area larger than any sprite the platform makes gets no mask: the script's sizes must
  // not reserve memory its sprite cannot use.
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width > KUV_SPRITE_MAX_SIDE || height > KUV_SPRITE_MAX_SIDE || int64_t{width} * height > KUV_SPRITE_MAX_PIXELS) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "text area %d x %d refused: larger than a sprite", width, height);
    width = height = 0;
  }
  mask->lLineHeight = AdvGlyphLineHeight(fontSize, rubySize, KuvFontGetEffect());
  // Rounded up to a multiple of 4 plus 8 spare columns: width 101 gives 112.
  mask->lStride = (width + 3) / 4 * 4 + 8;
  mask->lRows = height;
  mask->lSize = mask->lStride * height;
  // An empty or refused box still asks for one element, so no allocation has size zero.
  const uint32_t count = static_cast<uint32_t>(std::max(mask->lSize, 1));
  mask->lpAlpha = static_cast<uint8_t*>(KuvMemoryAlloc(count, 0));
  // The order map is followed by each row's lowest and highest order.
  mask->lpOrder = static_cast<uint16_t*>(KuvMemoryAlloc((count + 2 * static_cast<uint32_t>(height)) * 2, 0));
  if (!mask->lpAlpha || !mask->lpOrder) {
    AdvGlyphMaskFree(mask);
    mask->lRows = 0;
  }
  mask->lLineUnit = mask->lLineHeight;
  mask->bActive = 0;
}

// Fast-skipping counts as success: the text stays visible and the mask keeps its earlier state.
int AdvGlyphMaskCaptureEx(KuvHandle sprite, AdvGlyphMask* mask, bool fastSkip) {
  if (fastSkip) return 1;
  if (!mask->lpAlpha || !mask->lpOrder) return 0;
  const LockedArea area = Lock(sprite, *mask);
  if (!area.pixels) return 0;
  const AdvTextRevealMode& mode = AdvTextRevealModeGet();
  // Stored in the mask because later reveals must follow the layout used here, even if the mode is
  // changed in between.
  mask->bLineOrder = mode.type == 0 && mode.fade && !mode.spaceSkip;
  if (mask->bLineOrder) {
    CaptureLines(area, *mask);
  } else {
    CaptureGlyphs(area, *mask, mode);
  }
  KuvSpriteUnlock(sprite);
  RowRanges(*mask);
  mask->lRevealedBelow = 0;
  mask->bActive = 1;
  return 1;
}

int AdvGlyphMaskCapture(KuvHandle sprite, AdvGlyphMask* mask) {
  AdvContext* context = AdvContextGet();
  return AdvGlyphMaskCaptureEx(sprite, mask, context && AdvFastSkipIs(context));
}

int AdvGlyphReveal(KuvHandle sprite, AdvGlyphMask* mask, int32_t threshold) {
  if (!mask->bActive || !mask->lpAlpha) return 1;
  const LockedArea area = Lock(sprite, *mask);
  if (!area.pixels) return 0;
  const bool fade = AdvTextRevealModeGet().fade != 0;
  const int32_t low = std::max(threshold - 64, 0);
  for (int32_t row = 0; row < area.rows; ++row) {
    const uint16_t* range = RowRange(*mask, row);
    // Passes over rows that are finished and rows the threshold has not reached.
    if (range[1] < mask->lRevealedBelow || range[0] >= threshold) continue;
    // In the line sweep only the columns between the revealed part and the threshold change.
    int32_t first = 0, last = area.columns;
    if (mask->bLineOrder) {
      // The order is the row's lowest order plus the column, so a subtraction gives the column:
      // lowest 808, finished below 900 and threshold 1000 leave columns 92 to 191.
      first = std::clamp(mask->lRevealedBelow - range[0], 0, area.columns);
      last = std::clamp(threshold - range[0], 0, area.columns);
    }
    const size_t at = static_cast<size_t>(row) * mask->lStride + first;
    RevealRow(area.pixels + static_cast<size_t>(row) * area.pitch + first, mask->lpAlpha + at, mask->lpOrder + at,
              last - first, low, threshold, fade);
  }
  // Records low and not the threshold, since the last 64 orders are still fading and must be
  // written again.
  mask->lRevealedBelow = std::max(mask->lRevealedBelow, low);
  KuvSpriteUnlock(sprite);
  return 1;
}
