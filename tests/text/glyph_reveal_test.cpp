// The reveal mask on plain sprites: the fade band, masks wider than their sprite, overlapping
// glyph rectangles.
#include <gtest/gtest.h>

#include "platform/render.h"
#include "platform/sprite.h"
#include "text/glyph_reveal.h"
#include "text/markup.h"

namespace {

class GlyphReveal : public testing::Test {
 protected:
  void SetUp() override {
    renderer_ = KuvRenderInit();
    AdvGlyphRectList().clear();
    AdvGlyphRectDoneList().clear();
  }
  void TearDown() override {
    AdvGlyphMaskFree(&mask_);
    if (sprite_) KuvSpriteRelease(renderer_, sprite_);
    AdvTextRevealModeGet() = AdvTextRevealMode{0, 1, 0};
    AdvGlyphRectList().clear();
  }
  // An opaque white sprite.
  void Opaque(int w, int h) {
    sprite_ = KuvSpriteCreate(renderer_, w, h, 100);
    KuvSpritePaint(sprite_, nullptr, 0xFFFFFFFF);
  }
  uint32_t Alpha(int x, int y) { return KuvGetPixel(sprite_, x, y) >> 24; }

  KuvHandle renderer_ = 0;
  KuvHandle sprite_ = 0;
  AdvGlyphMask mask_{};
};

TEST_F(GlyphReveal, TheNewest64OrderUnitsFadeIn) {
  Opaque(128, 4);
  AdvGlyphMaskAlloc(120, 4, 24, 0, &mask_);  // stride 128, one line: order = column
  mask_.lLineUnit = 4;
  ASSERT_EQ(AdvGlyphMaskCaptureEx(sprite_, &mask_, false), 1);
  EXPECT_EQ(Alpha(0, 0), 0u);
  ASSERT_EQ(AdvGlyphReveal(sprite_, &mask_, 100), 1);
  struct Case {
    int column;
    uint32_t alpha;
  };
  for (Case c : {Case{0, 255}, Case{35, 255}, Case{36, 255}, Case{68, 127}, Case{99, 3}, Case{100, 0}, Case{127, 0}})
    EXPECT_EQ(Alpha(c.column, 2), c.alpha) << "column " << c.column;
  AdvGlyphReveal(sprite_, &mask_, 128 + 64);
  EXPECT_EQ(Alpha(127, 3), 255u);
}

TEST_F(GlyphReveal, AMaskWiderThanItsSpriteStaysInsideIt) {
  Opaque(32, 8);
  AdvGlyphMaskAlloc(32, 16, 24, 0, &mask_);  // stride 40 and 16 rows over a 32 x 8 sprite
  ASSERT_EQ(AdvGlyphMaskCaptureEx(sprite_, &mask_, false), 1);
  ASSERT_EQ(AdvGlyphReveal(sprite_, &mask_, 100000), 1);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 32; ++x) ASSERT_EQ(Alpha(x, y), 255u) << x << "," << y;
}

TEST_F(GlyphReveal, OverlappingGlyphRectanglesKeepTheirPixels) {
  AdvTextRevealModeGet() = AdvTextRevealMode{1, 1, 0};  // per glyph
  Opaque(32, 8);
  AdvGlyphMaskAlloc(24, 8, 8, 0, &mask_);
  AdvGlyphRectList() = {{0, 0, 10, 4}, {8, 0, 18, 4}};
  ASSERT_EQ(AdvGlyphMaskCaptureEx(sprite_, &mask_, false), 1);
  EXPECT_EQ(Alpha(9, 1), 0u);
  AdvGlyphReveal(sprite_, &mask_, 1000);
  for (int x = 0; x < 18; ++x) EXPECT_EQ(Alpha(x, 1), 255u) << x;
}

TEST_F(GlyphReveal, PerGlyphShowsWholeGlyphsInTurn) {
  AdvTextRevealModeGet() = AdvTextRevealMode{1, 0, 0};  // per glyph, hard edge
  Opaque(32, 8);
  AdvGlyphMaskAlloc(24, 8, 8, 0, &mask_);
  AdvGlyphRectList() = {{0, 0, 8, 4}, {8, 0, 16, 4}};
  AdvGlyphMaskCaptureEx(sprite_, &mask_, false);
  AdvGlyphReveal(sprite_, &mask_, 1);  // orders below 1: the first glyph only
  EXPECT_EQ(Alpha(7, 1), 255u);
  EXPECT_EQ(Alpha(9, 1), 0u);
}

TEST_F(GlyphReveal, NothingHappensWhileInactiveOrFastSkipping) {
  Opaque(16, 4);
  AdvGlyphMaskAlloc(8, 4, 8, 0, &mask_);
  EXPECT_EQ(AdvGlyphReveal(sprite_, &mask_, 0), 1);
  AdvGlyphMaskCaptureEx(sprite_, &mask_, true);
  EXPECT_EQ(mask_.bActive, 0);
  EXPECT_EQ(Alpha(0, 0), 255u);
}

}  // namespace

namespace {

// A text area no sprite can have (sizes from a script) reserves no mask; a fuzzed text_init once
// asked for a 1 GB mask.
TEST_F(GlyphReveal, AnAreaNoSpriteCanHaveGetsNoMask) {
  const int32_t sizes[][2] = {{16385, 8}, {8, 16385}, {16384, 16384}, {0x7FFFFFFF, 0x7FFFFFFF}};
  for (const auto& size : sizes) {
    AdvGlyphMaskAlloc(size[0], size[1], 24, 0, &mask_);
    EXPECT_EQ(mask_.lRows, 0) << size[0] << " x " << size[1];
    EXPECT_LT(mask_.lSize, 64) << size[0] << " x " << size[1];
  }
  AdvGlyphMaskAlloc(640, 200, 24, 0, &mask_);
  EXPECT_EQ(mask_.lRows, 200);
  EXPECT_NE(mask_.lpAlpha, nullptr);
}

}  // namespace
