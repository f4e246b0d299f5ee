// Shared set-up of the renderer tests: the box font, zeroed layout settings and a sprite to draw into.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/sjis_text.h"
#include "kuv/text/text.h"
#include "platform/font.h"
#include "platform/render.h"
#include "platform/sprite.h"
#include "text/markup.h"

// Gives renderer tests a known start: text state, layout, reveal mode and glyph lists are shared
// by the whole process, so they are set before each test and the settings are put back after it.
// Draw renders into a new sprite, after which Rects shows where glyphs went and Pixel what was
// drawn.
inline std::string Sjis(const char8_t* utf8) { return AdvUtf8ToSjis(reinterpret_cast<const char*>(utf8)); }

inline bool operator==(const AdvGlyphRect& a, const AdvGlyphRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline std::ostream& operator<<(std::ostream& os, const AdvGlyphRect& r) {
  return os << "{" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "}";
}

class MarkupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kuv::text_reset_state();
    kuv::text_use_box_font(true);
    AdvTextLayoutGet() = AdvTextLayout{0, 0, 0, 0, 0, 1};
    AdvTextRevealModeGet() = AdvTextRevealMode{1, 1, 0};  // per glyph: the result is the widths + 64
    AdvGlyphRectList().clear();
    AdvGlyphRectDoneList().clear();
    renderer_ = KuvRenderInit();
  }
  void TearDown() override {
    for (KuvHandle s : sprites_) KuvSpriteRelease(renderer_, s);
    kuv::text_use_box_font(false);
    kuv::text_reset_state();
    AdvTextLayoutGet() = AdvTextLayout{0, 0, 0, 0, 0, 1};
    AdvTextRevealModeGet() = AdvTextRevealMode{0, 1, 0};
  }

  KuvHandle Sprite(int w, int h) {
    const KuvHandle s = KuvSpriteCreate(renderer_, w, h, 100);
    EXPECT_NE(s, 0u);
    sprites_.push_back(s);
    return s;
  }

  // The pitch counts pixels, not bytes. A failed lock yields 0xDEADBEEF, which matches no expected
  // colour; x and y must lie inside the sprite.
  uint32_t Pixel(KuvHandle sprite, int x, int y) {
    int32_t pitch = 0, lines = 0;
    uint32_t* p = KuvSpriteLock(sprite, &pitch, &lines);
    const uint32_t v = p ? p[static_cast<size_t>(y) * pitch + x] : 0xDEADBEEF;
    KuvSpriteUnlock(sprite);
    return v;
  }

  // Draws with a reveal mask (so rectangles are recorded) into a fresh sprite of the box size.
  int32_t Draw(const std::string& text, int width, int height, int size, int ruby = 0) {
    // The 32 spare pixels each way leave room for glyphs that hang past the box.
    sprite_ = Sprite(width + 32, height + 32);
    lineUnit_ = size;
    AdvMarkupMask mask{&lineUnit_, width + 8};
    // The pens are read and written back, so a second Draw goes on from the first unless the test
    // zeroes x_ and y_.
    return AdvTextRenderMarkupEx(env_, sprite_, text.c_str(), &x_, &y_, width, height, size, ruby, colours_, &mask);
  }

  std::vector<AdvGlyphRect> Rects() const { return AdvGlyphRectList(); }

  KuvHandle renderer_ = 0;
  std::vector<KuvHandle> sprites_;
  KuvHandle sprite_ = 0;
  // Holds its own layout, so tests that change the shared layout change this one as well.
  AdvMarkupEnv env_;
  AdvTextColours colours_{0x00FFFFFF, 0x00000000};
  int32_t x_ = 0, y_ = 0;
  int32_t lineUnit_ = 0;
};
