// Marked-up Japanese text drawn with a real face into a sprite and composed into the frame.
#include "kuv/core/hooks.h"
#include "markup/markup_fixture.h"

namespace {

class RealFaceMarkup : public MarkupTest {
 protected:
  void SetUp() override {
    MarkupTest::SetUp();
    kuv::text_use_box_font(false);
  }
  void TearDown() override {
    kuv::render_stop();
    MarkupTest::TearDown();
  }
};

int Inked(const kuv::Framebuffer& fb, int x0, int y0, int x1, int y1, uint32_t rgb) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const uint32_t p = fb.pixels[static_cast<size_t>(y) * fb.width + x] & 0xFFFFFF;
      if (rgb == 0xFFFFFFFF ? p != 0 : p == rgb) ++n;
    }
  return n;
}

TEST_F(RealFaceMarkup, JapaneseTextWithRubyAndColoursReachesTheFrame) {
  kuv::render_start(320, 120);
  colours_ = {0x00FFFFFF, 0x00000000};
  // Font 24, ruby 10 (ruby line 11): "漢字" with ruby, then red "赤い", then white "文字".
  const std::string text = Sjis(u8"<rかんじ>漢字</r>の<c#FF0000>赤い</c>文字");
  ASSERT_GT(Draw(text, 300, 100, 24, 10), 64);
  const std::vector<AdvGlyphRect> rects = Rects();
  ASSERT_EQ(rects.size(), 7u);
  for (size_t i = 0; i < rects.size(); ++i) {
    const AdvGlyphRect& r = rects[i];
    EXPECT_EQ(r.right - r.left, 24) << i;  // full-width cells advance by the font size
    EXPECT_EQ(r.left, static_cast<int32_t>(i) * 24) << i;
    EXPECT_EQ(r.top, 0) << i;
    EXPECT_EQ(r.bottom, 11 + 24) << i;
  }
  KuvSpriteSetPos(sprite_, 10.0f, 5.0f, 0.0f);
  KuvSpriteViewCtrl(sprite_, 1);
  const kuv::Framebuffer fb = kuv::render_compose();
  ASSERT_NE(fb.pixels, nullptr);
  // The ruby sits above the base, the base glyphs below the ruby line, red glyphs in red.
  EXPECT_GT(Inked(fb, 10, 5, 10 + 48, 5 + 11, 0xFFFFFFFF), 20);
  for (int cell = 0; cell < 7; ++cell) {
    const int x0 = 10 + cell * 24;
    EXPECT_GT(Inked(fb, x0, 16, x0 + 24, 16 + 24, 0xFFFFFFFF), 30) << cell;
  }
  EXPECT_GT(Inked(fb, 10 + 3 * 24, 16, 10 + 5 * 24, 40, 0xFF0000), 40);
  EXPECT_EQ(Inked(fb, 10 + 5 * 24, 16, 10 + 7 * 24, 40, 0xFF0000), 0);
  EXPECT_EQ(Inked(fb, 10 + 7 * 24 + 2, 0, 320, 120, 0xFFFFFFFF), 0);
}

}  // namespace
