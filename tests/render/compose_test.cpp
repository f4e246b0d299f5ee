// Composition of exact pixels: order, alpha, colour, cells, blend modes, redraw of changes only.
#include "render_support.h"

using namespace render_test;

namespace {

// Builds small scenes from flat or hand-painted sprites and compares composed pixels with values
// worked out in advance. Checks inside a test build on the changes made before them, so the order
// of calls matters. The table tests restart the renderer for each case, because the sprites of a
// case are not released and would otherwise stay in the next picture. Animation time comes from
// g_now, which the test advances by hand.
class ComposeTest : public RenderTest {};

// (1, 1) lies under red alone, (5, 1) under red and green, and (5, 5) under all three, so the last
// point shows which sprite wins.
TEST_F(ComposeTest, SmallerPriorityInFrontAndTiesGoToTheLaterSprite) {
  solid(8, 8, 0xFFFF0000, 0, 0, 50);
  KuvHandle green = solid(8, 8, 0xFF00FF00, 4, 0, 40);
  KuvHandle blue = solid(8, 8, 0xFF0000FF, 4, 4, 40);  // same priority, made later
  EXPECT_EQ(pixel(1, 1), 0xFFFF0000u);
  EXPECT_EQ(pixel(5, 1), 0xFF00FF00u);
  EXPECT_EQ(pixel(5, 5), 0xFF0000FFu);
  EXPECT_EQ(pixel(20, 20), 0xFF000000u);  // background
  // 30 is now the smallest priority, so green passes blue. Hiding green and then releasing blue
  // peels the stack at (5, 5) down to red.
  KuvSpriteChangePriority(green, 30);
  EXPECT_EQ(pixel(5, 5), 0xFF00FF00u);
  KuvSpriteViewCtrl(green, 0);
  EXPECT_EQ(pixel(5, 5), 0xFF0000FFu);
  KuvSpriteRelease(0, blue);
  EXPECT_EQ(pixel(5, 5), 0xFFFF0000u);
}

// Alpha counts as a fraction of 255. With both alphas at 0x80 the coverage is 128 * 128 / 255 =
// 64, so white over black gives 0x40.
TEST_F(ComposeTest, AlphaOverColourMultiplyAndOpacity) {
  struct Case {
    const char* what;
    uint32_t below, above, colour, expected;
  } cases[] = {
      {"half alpha", 0xFF000000, 0x80FFFFFF, 0xFFFFFFFF, 0xFF808080},
      {"transparent", 0xFF204060, 0x00FFFFFF, 0xFFFFFFFF, 0xFF204060},
      {"opaque", 0xFF204060, 0xFF0A0B0C, 0xFFFFFFFF, 0xFF0A0B0C},
      {"colour multiply", 0xFF000000, 0xFFFFFFFF, 0xFF800040, 0xFF800040},
      {"colour alpha is opacity", 0xFF000000, 0xFFFFFFFF, 0x80FFFFFF, 0xFF808080},
      {"both alphas", 0xFF000000, 0x80FFFFFF, 0x80FFFFFF, 0xFF404040},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kuv::render_stop();
    kuv::render_start(kWidth, kHeight);
    // The lower sprite is one column wider than the upper one. Pixel (4, 3) is therefore covered
    // only by it and the odd strip, and c.above is blended there once, not twice.
    solid(5, 4, c.below, 0, 0, 10);
    KuvHandle top = solid(4, 4, c.above, 0, 0, 5);
    KuvSpriteSetColor(top, c.colour);
    EXPECT_LE(channel_diff(pixel(1, 1), c.expected), 1) << std::hex << pixel(1, 1);
    // Odd widths go through the scalar tail; the result is the same.
    KuvHandle odd = solid(5, 1, c.above, 0, 3, 4);
    KuvSpriteSetColor(odd, c.colour);
    EXPECT_LE(channel_diff(pixel(4, 3), c.expected), 1);
  }
}

// Spans of every length go through the wide, the 4-pixel and the single-pixel blends alike.
TEST_F(ComposeTest, EveryPixelOfALongSpanBlendsExactly) {
  solid(kWidth, 2, 0xFF406080, 0, 0, 10);
  // 29 is 7 * 4 + 1, so one pixel is left over after the groups of four.
  KuvHandle top = KuvSpriteCreate(0, 29, 2, 5);
  // Row 0 raises alpha from 0 to 28 * 9 = 252, which still fits the top byte. Row 1 has alpha 0 at
  // every third pixel and 255 elsewhere, so clear and opaque pixels meet inside one group and
  // cannot be handled as a uniform run.
  for (int x = 0; x < 29; ++x) {
    KuvSetPixel(top, x, 0, (static_cast<uint32_t>(x * 9) << 24) | 0xF0E0D0);
    KuvSetPixel(top, x, 1, (x % 3 ? 0xFF000000u : 0u) | 0x102030);
  }
  KuvSpriteViewCtrl(top, 1);
  kuv::Framebuffer f = kuv::render_compose();
  // Reference blend in plain integers; adding 127 before the division by 255 rounds to nearest.
  // For s = 0xF0, d = 0x40 and a = 9 the sum is 17904 and the result 70. The composed pixels must
  // equal it with no tolerance.
  auto over = [](uint32_t s, uint32_t d) {
    uint32_t a = s >> 24, out = 0xFF000000u;
    for (int sh = 0; sh < 24; sh += 8) {
      uint32_t v = ((s >> sh) & 0xFF) * a + ((d >> sh) & 0xFF) * (255 - a);
      out |= ((v + 127) / 255) << sh;
    }
    return out;
  };
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 29; ++x)
      EXPECT_EQ(at(f, x, y), over(KuvGetPixel(top, x, y), 0xFF406080)) << x << "," << y;
}

TEST_F(ComposeTest, SourceRectangleAndCellChooseThePart) {
  KuvHandle s = KuvSpriteCreate(0, 4, 2, 1);
  const uint32_t row[4] = {0xFF110000, 0xFF220000, 0xFF330000, 0xFF440000};
  for (int x = 0; x < 4; ++x) {
    KuvSetPixel(s, x, 0, row[x]);
    KuvSetPixel(s, x, 1, row[x] | 0xFF);
  }
  uint32_t info[KUV_INFO_WORDS];
  KuvSpriteGetInfo(s, info);
  info[KUV_INFO_CELL_WIDTH] = 2;
  info[KUV_INFO_CELL_HEIGHT] = 1;
  KuvSpriteSetInfo(s, info);
  KuvSpriteSetPos(s, 10, 10, 0);
  KuvSpriteViewCtrl(s, 1);
  // With cells of 2 by 1, cell (1, 1) is columns 2 and 3 of the second row, the row whose blue is
  // 0xFF.
  KuvSpriteRectSetPos(s, 1, 1);
  EXPECT_EQ(pixel(10, 10), 0xFF3300FFu);
  EXPECT_EQ(pixel(11, 10), 0xFF4400FFu);
  EXPECT_EQ(pixel(12, 10), 0xFF000000u);
  EXPECT_EQ(pixel(10, 11), 0xFF000000u);
  // A rectangle reaching past the pixels draws nothing there.
  const int32_t wide[4] = {2, 0, 6, 1};
  // Column 3 lands on x = 11; x = 12 would need column 4, which a 4-pixel row does not have.
  KuvSpriteSetRect(s, wide);
  EXPECT_EQ(pixel(11, 10), 0xFF440000u);
  EXPECT_EQ(pixel(12, 10), 0xFF000000u);
  const int32_t none[4] = {0, 0, 0, 0};
  // An all-zero rectangle is empty; it does not stand for the whole sprite.
  KuvSpriteSetRect(s, none);
  EXPECT_EQ(pixel(10, 10), 0xFF000000u);
}

// A 6-pixel square at -3 covers -3 to 2, so (2, 2) is its last pixel on both axes.
TEST_F(ComposeTest, OffsetAndClippingAtTheEdges) {
  KuvHandle s = solid(6, 6, 0xFF00FF00, -3, -3, 1);
  EXPECT_EQ(pixel(0, 0), 0xFF00FF00u);
  EXPECT_EQ(pixel(2, 2), 0xFF00FF00u);
  EXPECT_EQ(pixel(3, 3), 0xFF000000u);
  // Added to the position of -3, the offset gives columns 27 to 32 and rows 17 to 22, so x = 26 is
  // one column short.
  KuvSpriteSetOffsetPos(s, 30, 20);
  EXPECT_EQ(pixel(0, 0), 0xFF000000u);
  EXPECT_EQ(pixel(31, 22), 0xFF00FF00u);
  EXPECT_EQ(pixel(26, 22), 0xFF000000u);
  KuvSpriteSetPos(s, 1e9f, -1e9f, 0);
  EXPECT_EQ(pixel(31, 22), 0xFF000000u);
}

// Results clamp to a byte: 0xF0 plus white at half alpha is 240 + 128, held at 255, and 0x20 -
// 0x30 is held at 0. Screen of 0x80 with itself is 255 - 127 * 127 / 255, about 0xC0.
TEST_F(ComposeTest, BlendModes) {
  struct Case {
    int32_t mode;
    uint32_t below, above, expected;
  } cases[] = {
      {KUV_BLEND_ADD, 0xFF404040, 0xFF303030, 0xFF707070},
      {KUV_BLEND_ADD, 0xFFF0F0F0, 0x80FFFFFF, 0xFFFFFFFF},
      {KUV_BLEND_SUBTRACT, 0xFF404040, 0xFF303030, 0xFF101010},
      {KUV_BLEND_SUBTRACT, 0xFF202020, 0xFF303030, 0xFF000000},
      {KUV_BLEND_MULTIPLY, 0xFF808080, 0xFF808080, 0xFF404040},
      {KUV_BLEND_SCREEN, 0xFF808080, 0xFF808080, 0xFFC0C0C0},
      {99, 0xFF000000, 0xFF123456, 0xFF123456},  // unknown: plain alpha
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    kuv::render_stop();
    kuv::render_start(kWidth, kHeight);
    solid(4, 4, c.below, 0, 0, 10);
    KuvHandle top = solid(4, 4, c.above, 0, 0, 5);
    KuvSpriteSetRenderMode(top, c.mode);
    EXPECT_LE(channel_diff(pixel(1, 1), c.expected), 1) << std::hex << pixel(1, 1);
  }
}

// The filters change colour and leave alpha at 0xFF: the negative of 0x10 is 255 - 16 = 0xEF.
// Option 0xFFFFFFFF leaves the picture as it is.
TEST_F(ComposeTest, FilterOptions) {
  struct Case {
    uint32_t option, colour, expected;
  } cases[] = {
      {1, 0xFFFF0000, 0xFF4D4D4D},  // grey
      {3, 0xFF102030, 0xFFEFDFCF},  // negative
      {4, 0xFF804020, 0xFF402010},  // half bright
      {0xFFFFFFFF, 0xFF102030, 0xFF102030},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    kuv::render_stop();
    kuv::render_start(kWidth, kHeight);
    KuvHandle s = solid(4, 4, c.colour, 0, 0, 5);
    KuvSpriteSetOption(s, c.option);
    EXPECT_LE(channel_diff(pixel(1, 1), c.expected), 1) << std::hex << pixel(1, 1);
  }
}

TEST_F(ComposeTest, MosaicOptionRepeatsOneTexelPerCell) {
  KuvHandle s = KuvSpriteCreate(0, 4, 1, 1);
  const uint32_t row[4] = {0xFF000011, 0xFF000022, 0xFF000033, 0xFF000044};
  for (int x = 0; x < 4; ++x) KuvSetPixel(s, x, 0, row[x]);
  KuvSpriteViewCtrl(s, 1);
  KuvSpriteSetOption(s, 0x105);  // cells of 2 pixels
  kuv::Framebuffer f = kuv::render_compose();
  EXPECT_EQ(at(f, 0, 0), at(f, 1, 0));
  EXPECT_EQ(at(f, 2, 0), at(f, 3, 0));
  // Without this check a sprite drawn in one flat colour would pass the two equalities above.
  EXPECT_NE(at(f, 1, 0), at(f, 2, 0));
}

TEST_F(ComposeTest, OnlyChangedPartsAreDrawnAgain) {
  kuv::render_start(256, 256);  // several tiles
  KuvHandle mover = solid(4, 4, 0xFFFF0000, 0, 0, 5);
  solid(4, 4, 0xFF0000FF, 200, 200, 5);
  kuv::Framebuffer f = kuv::render_compose();
  // Marks in the frame: redrawing a tile would wipe the mark there.
  uint32_t* frame = const_cast<uint32_t*>(f.pixels);
  // The marks have alpha 0x12, while the composed frame is opaque, so drawing over a mark cannot
  // leave the same value by chance.
  frame[200 * f.width + 201] = 0x12345678;  // a tile far from any change
  frame[2 * f.width + 2] = 0x12345678;      // under the sprite that moves
  f = kuv::render_compose();
  EXPECT_EQ(at(f, 201, 200), 0x12345678u);  // nothing changed: nothing drawn
  EXPECT_EQ(at(f, 2, 2), 0x12345678u);
  // The old place spans columns 0 to 3 and the new one 8 to 11. The mark at (2, 2) must go, since
  // the background has to be restored there.
  KuvSpriteSetPos(mover, 8, 0, 0);
  f = kuv::render_compose();
  EXPECT_EQ(at(f, 201, 200), 0x12345678u);
  EXPECT_EQ(at(f, 2, 2), 0xFF000000u);    // where it was
  EXPECT_EQ(at(f, 9, 1), 0xFFFF0000u);    // where it is
  // Pixel changes count as changes too.
  KuvSetPixel(mover, 0, 0, 0xFF00FF00);
  f = kuv::render_compose();
  // The mover stands at x = 8, so its own pixel (0, 0) shows at (8, 0).
  EXPECT_EQ(at(f, 8, 0), 0xFF00FF00u);
}

// Three cells of 2 by 2 hold blue 0x40, 0x80 and 0xC0, so the colour at (0, 0) tells which cell is
// shown.
TEST_F(ComposeTest, CellAnimationStepsAlongTheRow) {
  KuvHandle s = KuvSpriteCreate(0, 6, 2, 1);
  for (int x = 0; x < 6; ++x)
    for (int y = 0; y < 2; ++y) KuvSetPixel(s, x, y, 0xFF000000u | (x / 2 + 1) * 0x40);
  uint32_t info[KUV_INFO_WORDS];
  KuvSpriteGetInfo(s, info);
  info[KUV_INFO_CELL_WIDTH] = 2;
  info[KUV_INFO_CELL_HEIGHT] = 2;
  KuvSpriteSetInfo(s, info);
  KuvSpriteRectSetPos(s, 0, 0);
  KuvSpriteViewCtrl(s, 1);
  KuvHandle a = KuvAnimation(s, 1, 100);
  ASSERT_NE(a, 0u);
  EXPECT_EQ(KuvAnimationGetTime(a), 100);
  EXPECT_EQ(pixel(0, 0), 0xFF000040u);
  g_now += 100;
  EXPECT_EQ(pixel(0, 0), 0xFF000080u);
  // 300 have now passed at 100 a cell: three steps over three cells.
  g_now += 200;
  EXPECT_EQ(pixel(0, 0), 0xFF000040u);  // looped back to cell 0
  KuvAnimationSetTime(a, 1000);
  g_now += 150;
  KuvAnimationReset(a);
  EXPECT_EQ(pixel(0, 0), 0xFF000040u);
  EXPECT_EQ(KuvAnimationRelease(a), 1);
  // A released animation handle reads as time 0.
  EXPECT_EQ(KuvAnimationGetTime(a), 0);
}

}  // namespace
