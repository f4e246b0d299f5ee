// Sprite state calls: visibility, placement, transform, colour, rectangles, the information block.
#include <algorithm>

#include "kuv/render/store.h"

using namespace kuv::render;

namespace {

// Sets one word and marks the sprite changed when the value differs.
void put(Sprite& s, int word, uint32_t value) {
  // Compares the raw word first, so a call that repeats the current value leaves the sprite's
  // version alone and causes no redraw.
  if (s.info[word] == value) return;
  s.info[word] = value;
  touch(s);
}
void put_int(Sprite& s, int word, int32_t value) { put(s, word, static_cast<uint32_t>(value)); }
// Floats are compared by their bits, not by value: changing 0.0 to -0.0 counts as a change, while
// storing the same NaN again does not.
void put_float(Sprite& s, int word, float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  put(s, word, bits);
}

// Saturates instead of wrapping. Callers do the sum in 64 bits first, so a left edge of 2147483647
// plus a width of 10 stays 2147483647 and does not turn negative.
int32_t clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// The rectangle of cell (x, y): the grid starts at the rect offset, cells are the cell size
// (the whole sprite when the cell size is 0).
void select_cell(Sprite& s, int32_t x, int32_t y) {
  // Each axis falls back to the sprite's size on its own, for a negative cell size as well as for
  // 0.
  int64_t cw = info_int(s, KUV_INFO_CELL_WIDTH), ch = info_int(s, KUV_INFO_CELL_HEIGHT);
  if (cw <= 0) cw = s.width;
  if (ch <= 0) ch = s.height;
  // With offset (10, 0), cells of 32 x 48 and cell (2, 1), left is 10 + 2 * 32 = 74 and top is 48,
  // so the rectangle becomes (74, 48) to (106, 96). The cell is not checked against the picture's
  // bounds here.
  int64_t left = info_int(s, KUV_INFO_RECT_OFFSET_X) + int64_t{x} * cw;
  int64_t top = info_int(s, KUV_INFO_RECT_OFFSET_Y) + int64_t{y} * ch;
  put_int(s, KUV_INFO_CELL_X, x);
  put_int(s, KUV_INFO_CELL_Y, y);
  put_int(s, KUV_INFO_RECT_LEFT, clamp32(left));
  put_int(s, KUV_INFO_RECT_TOP, clamp32(top));
  put_int(s, KUV_INFO_RECT_RIGHT, clamp32(left + cw));
  put_int(s, KUV_INFO_RECT_BOTTOM, clamp32(top + ch));
}

}  // namespace

namespace kuv::render {
// Lets other files reach the file-local helper. It takes no lock, so the caller must hold the
// store's lock for as long as it uses the sprite.
void sprite_select_cell(Sprite& s, int32_t x, int32_t y) { select_cell(s, x, y); }
}  // namespace kuv::render

extern "C" {

int32_t KuvSpriteViewCtrl(KuvHandle sprite, int32_t show) {
  return with_sprite(sprite, 0, [&](Sprite& s) {
    // Any nonzero value is stored as 1, so showing a visible sprite again with another nonzero
    // value is no change.
    put_int(s, KUV_INFO_SHOWN, show ? 1 : 0);
    return 1;
  });
}

int32_t KuvSpriteSetPos(KuvHandle sprite, float x, float y, float z) {
  return with_sprite(sprite, 0, [&](Sprite& s) {
    put_float(s, KUV_INFO_X, x);
    put_float(s, KUV_INFO_Y, y);
    put_float(s, KUV_INFO_Z, z);
    return 1;
  });
}

int32_t KuvSpriteMovePos(KuvHandle sprite, float dx, float dy, float dz) {
  return with_sprite(sprite, 0, [&](Sprite& s) {
    // The old position is read and the new one written under one lock, so moves from two threads
    // add up and none is lost.
    put_float(s, KUV_INFO_X, info_float(s, KUV_INFO_X) + dx);
    put_float(s, KUV_INFO_Y, info_float(s, KUV_INFO_Y) + dy);
    put_float(s, KUV_INFO_Z, info_float(s, KUV_INFO_Z) + dz);
    return 1;
  });
}

int32_t KuvSpriteSetOffsetPos(KuvHandle sprite, int32_t dx, int32_t dy) {
  return with_sprite(sprite, 0, [&](Sprite& s) {
    put_int(s, KUV_INFO_OFFSET_X, dx);
    put_int(s, KUV_INFO_OFFSET_Y, dy);
    return 1;
  });
}

// The screen keeps the game's own size on every display, so positions need no conversion.
int32_t KuvSpriteConvertAspectPosition(KuvHandle sprite, int32_t) {
  // Changes nothing, but still returns 0 for a dead handle and 1 for a live one.
  return with_sprite(sprite, 0, [](Sprite&) { return 1; });
}

int32_t KuvSpriteSetScale(KuvHandle sprite, float x, float y) {
  return with_sprite(sprite, 0, [&](Sprite& s) {
    put_float(s, KUV_INFO_SCALE_X, x);
    put_float(s, KUV_INFO_SCALE_Y, y);
    return 1;
  });
}

int32_t KuvSpriteSetRotateExFloat(KuvHandle sprite, float a, float b, float c) {
  return with_sprite(sprite, 0, [&](Sprite& s) {
    put_float(s, KUV_INFO_ROTATE_X, a);
    put_float(s, KUV_INFO_ROTATE_Y, b);
    put_float(s, KUV_INFO_ROTATE_Z, c);
    return 1;
  });
}

int32_t KuvSpriteSetRotateEx(KuvHandle sprite, int32_t a, int32_t b, int32_t c) {
  // Integers beyond 2^24 are rounded on the way to float: 16777217 becomes 16777216.
  return KuvSpriteSetRotateExFloat(sprite, static_cast<float>(a), static_cast<float>(b),
                                   static_cast<float>(c));
}

int32_t KuvSpriteSetColor(KuvHandle sprite, uint32_t argb) {
  return with_sprite(sprite, 0, [&](Sprite& s) {
    put(s, KUV_INFO_COLOR, argb);
    return 1;
  });
}

int32_t KuvSpriteSetCenterOffset(KuvHandle sprite, int32_t x, int32_t y) {
  return with_sprite(sprite, 0, [&](Sprite& s) {
    put_int(s, KUV_INFO_CENTER_X, x);
    put_int(s, KUV_INFO_CENTER_Y, y);
    return 1;
  });
}

// A rectangle that is not empty also becomes the cell size, so that KuvSpriteRectSetPos then steps
// through cells of the size shown.
int32_t KuvSpriteSetRect(KuvHandle sprite, const int32_t* rect) {
  if (!rect) return 0;
  return with_sprite(sprite, 0, [&](Sprite& s) {
    // Needs the four rectangle words to be consecutive, in the order left, top, right, bottom.
    for (int i = 0; i < 4; ++i) put_int(s, KUV_INFO_RECT_LEFT + i, rect[i]);
    // Taken in 64 bits because the difference of two int32 edges can overflow. {10, 20, 42, 68}
    // gives cells of 32 x 48; an empty or reversed rectangle is stored too, but keeps the former
    // cell size.
    int64_t w = int64_t{rect[2]} - rect[0], h = int64_t{rect[3]} - rect[1];
    if (w > 0 && h > 0 && w <= INT32_MAX && h <= INT32_MAX) {
      put_int(s, KUV_INFO_CELL_WIDTH, static_cast<int32_t>(w));
      put_int(s, KUV_INFO_CELL_HEIGHT, static_cast<int32_t>(h));
    }
    return 1;
  });
}

int32_t KuvSpriteGetRect(KuvHandle sprite, int32_t* rect) {
  if (!rect) return 0;
  int32_t ok = with_sprite(sprite, 0, [&](Sprite& s) {
    for (int i = 0; i < 4; ++i) rect[i] = info_int(s, KUV_INFO_RECT_LEFT + i);
    return 1;
  });
  // For a dead handle the lambda never ran, so the caller's array is zeroed here rather than left
  // as it was.
  if (!ok) std::fill(rect, rect + 4, 0);
  return ok;
}

int32_t KuvSpriteRectSetPos(KuvHandle sprite, int32_t cell_x, int32_t cell_y) {
  return with_sprite(sprite, 0, [&](Sprite& s) {
    select_cell(s, cell_x, cell_y);
    return 1;
  });
}

// Moves the cell grid's origin; the visible rectangle moves with it.
int32_t KuvSpriteSetOffsetRect(KuvHandle sprite, int32_t x, int32_t y) {
  return with_sprite(sprite, 0, [&](Sprite& s) {
    // The size must be measured before the edges are overwritten below. A rectangle (10, 0) to
    // (42, 48) given the origin (100, 5) becomes (100, 5) to (132, 53); its top left corner lands
    // on the origin whichever cell was shown.
    int64_t w = int64_t{info_int(s, KUV_INFO_RECT_RIGHT)} - info_int(s, KUV_INFO_RECT_LEFT);
    int64_t h = int64_t{info_int(s, KUV_INFO_RECT_BOTTOM)} - info_int(s, KUV_INFO_RECT_TOP);
    put_int(s, KUV_INFO_RECT_OFFSET_X, x);
    put_int(s, KUV_INFO_RECT_OFFSET_Y, y);
    put_int(s, KUV_INFO_RECT_LEFT, x);
    put_int(s, KUV_INFO_RECT_TOP, y);
    put_int(s, KUV_INFO_RECT_RIGHT, clamp32(x + w));
    put_int(s, KUV_INFO_RECT_BOTTOM, clamp32(y + h));
    return 1;
  });
}

int32_t KuvSpriteSetRenderMode(KuvHandle sprite, int32_t mode) {
  return with_sprite(sprite, 0, [&](Sprite& s) {
    put_int(s, KUV_INFO_RENDER_MODE, mode);
    return 1;
  });
}

int32_t KuvSpriteSetOption(KuvHandle sprite, uint32_t option) {
  return with_sprite(sprite, 0, [&](Sprite& s) {
    put(s, KUV_INFO_OPTION, option);
    return 1;
  });
}

int32_t KuvSpriteChangePriority(KuvHandle sprite, int32_t priority) {
  return with_sprite(sprite, 0, [&](Sprite& s) {
    // The creation order stays as it was, so among sprites of equal priority the later created one
    // is still in front.
    put_int(s, KUV_INFO_PRIORITY, priority);
    return 1;
  });
}

int32_t KuvSpriteGetInfo(KuvHandle sprite, uint32_t* info) {
  if (!info) return 0;
  int32_t ok = with_sprite(sprite, 0, [&](Sprite& s) {
    // Copies the whole block under the lock, so the caller gets one consistent state; its buffer
    // must hold KUV_INFO_WORDS words.
    std::copy(s.info, s.info + KUV_INFO_WORDS, info);
    return 1;
  });
  if (!ok) std::fill(info, info + KUV_INFO_WORDS, 0u);
  return ok;
}

// Brings back every word but the pixel size, which belongs to the pixels.
int32_t KuvSpriteSetInfo(KuvHandle sprite, const uint32_t* info) {
  if (!info) return 0;
  return with_sprite(sprite, 0, [&](Sprite& s) {
    for (int i = 0; i < KUV_INFO_WORDS; ++i) {
      // Writing another sprite's size here would make these words disagree with width, height and
      // the pixel buffer.
      if (i == KUV_INFO_WIDTH || i == KUV_INFO_HEIGHT) continue;
      s.info[i] = info[i];
    }
    // The words were written directly, not through put, so the sprite is marked once here, even if
    // nothing differs. The known opacity is kept because no pixel changed.
    touch(s);
    return 1;
  });
}

int32_t KuvSpriteGetWidth(KuvHandle sprite) {
  // A result of 0 means either a dead handle or a sprite of zero width, which sprite_create
  // allows.
  return with_sprite(sprite, 0, [](Sprite& s) { return s.width; });
}

int32_t KuvSpriteGetHeight(KuvHandle sprite) {
  return with_sprite(sprite, 0, [](Sprite& s) { return s.height; });
}

}  // extern "C"
