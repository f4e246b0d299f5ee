// Sprite state, the information block, handles, pixel access and hit tests.
#include <cstring>

#include "render_support.h"

using namespace render_test;

namespace {

// Sprites are created through the public calls, changed, and read back through the information
// block, the locked pixels, hit tests or the composed screen. RenderTest gives each test a fresh
// 32 x 24 screen, so sprites are not released one by one. Handles, cells and pixel access are
// checked at their edges too: stale handles, rectangles past the picture and coordinates just
// outside it. A lower priority number lies in front, which the foreground test relies on.
class SpriteTest : public RenderTest {};

// The block stores floats as raw bits in 32-bit words, so the bits are copied and not converted:
// 0x3FC00000 reads as 1.5.
float as_float(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

TEST_F(SpriteTest, ZeroAndStaleHandlesAreHarmless) {
  KuvHandle s = KuvSpriteCreate(0, 4, 4, 10);
  ASSERT_NE(s, 0u);
  ASSERT_EQ(KuvSpriteRelease(0, s), 1);
  KuvHandle reused = KuvSpriteCreate(0, 2, 2, 10);  // may take the same slot
  uint32_t info[KUV_INFO_WORDS];
  // The 7s are there to be overwritten: a failed lock must still set the pitch to 0.
  int32_t rect[4], pitch = 7, lines = 7;
  // Three kinds of bad handle: zero, one already released, and one with all bits set.
  for (KuvHandle h : {KuvHandle{0}, s, KuvHandle{0xFFFFFFFF}}) {
    SCOPED_TRACE(h);
    EXPECT_EQ(KuvSpriteViewCtrl(h, 1), 0);
    EXPECT_EQ(KuvSpriteSetPos(h, 1, 2, 3), 0);
    EXPECT_EQ(KuvSpriteGetInfo(h, info), 0);
    // The array was never initialised, so this holds only because a failed KuvSpriteGetInfo still
    // clears the word.
    EXPECT_EQ(info[KUV_INFO_WIDTH], 0u);
    EXPECT_EQ(KuvSpriteGetRect(h, rect), 0);
    EXPECT_EQ(KuvSpriteLock(h, &pitch, &lines), nullptr);
    EXPECT_EQ(pitch, 0);
    EXPECT_EQ(KuvSpriteUnlock(h), 0);
    EXPECT_EQ(KuvGetPixel(h, 0, 0), 0u);
    EXPECT_EQ(KuvSpriteRelease(0, h), 0);
    EXPECT_EQ(KuvSpriteGetWidth(h), 0);
    EXPECT_EQ(KuvMixSpriteToSprite(h, 0, 0, 1, 1, reused, 0, 0), 0);
    EXPECT_EQ(KuvSpriteHit(h, 0, 0, 0), 0);
  }
  EXPECT_EQ(KuvSpriteGetWidth(reused), 2);  // the newer sprite is untouched
}

TEST_F(SpriteTest, HandlesOfAnEndedScreenStayStale) {
  KuvHandle before = KuvSpriteCreate(0, 4, 4, 1);
  kuv::render_stop();
  kuv::render_start(kWidth, kHeight);
  KuvHandle after = KuvSpriteCreate(0, 6, 6, 1);
  // Both sprites are the first of their screen, so a handle made from the slot alone would repeat
  // here.
  EXPECT_NE(after, before);
  EXPECT_EQ(KuvSpriteGetWidth(before), 0);
  EXPECT_EQ(KuvSpriteGetWidth(after), 6);
}

TEST_F(SpriteTest, InformationBlockWordsAndRestore) {
  KuvHandle s = KuvSpriteCreate(0, 40, 30, 77);
  KuvSpriteViewCtrl(s, 1);
  KuvSpriteSetColor(s, 0x80FF0000);
  KuvSpriteSetPos(s, 1.5f, -2.0f, 3.0f);
  KuvSpriteSetScale(s, 0.5f, 2.0f);
  KuvSpriteSetRotateEx(s, 10, 20, 30);
  KuvSpriteSetRenderMode(s, 2);
  KuvSpriteSetCenterOffset(s, 4, 5);
  KuvSpriteSetOption(s, 0x205);
  uint32_t info[KUV_INFO_WORDS];
  ASSERT_EQ(KuvSpriteGetInfo(s, info), 1);
  EXPECT_EQ(info[0], 1u);
  EXPECT_EQ(info[1], 0x80FF0000u);
  EXPECT_EQ(as_float(info[2]), 1.5f);
  EXPECT_EQ(as_float(info[3]), -2.0f);
  EXPECT_EQ(info[7], 40u);
  EXPECT_EQ(info[8], 30u);
  EXPECT_EQ(info[9], 40u);  // cells default to the whole sprite
  EXPECT_EQ(info[10], 30u);
  EXPECT_EQ(info[13], 77u);
  EXPECT_EQ(as_float(info[14]), 0.5f);
  EXPECT_EQ(as_float(info[15]), 2.0f);
  EXPECT_EQ(as_float(info[16]), 10.0f);
  EXPECT_EQ(as_float(info[18]), 30.0f);
  EXPECT_EQ(info[19], 2u);
  EXPECT_EQ(info[KUV_INFO_CENTER_X], 4u);
  EXPECT_EQ(info[KUV_INFO_OPTION], 0x205u);

  // Another sprite takes the whole state, but keeps its own pixel size.
  KuvHandle t = KuvSpriteCreate(0, 8, 8, 1);
  // This word is set by no call above, so the loop also shows that a value written straight into
  // the block survives the round trip.
  info[KUV_INFO_USER_88] = 1234;
  ASSERT_EQ(KuvSpriteSetInfo(t, info), 1);
  uint32_t back[KUV_INFO_WORDS];
  KuvSpriteGetInfo(t, back);
  for (int i = 0; i < KUV_INFO_WORDS; ++i) {
    if (i == KUV_INFO_WIDTH || i == KUV_INFO_HEIGHT) continue;
    EXPECT_EQ(back[i], info[i]) << "word " << i;
  }
  EXPECT_EQ(back[KUV_INFO_WIDTH], 8u);
  EXPECT_EQ(KuvSpriteGetWidth(t), 8);
}

// The block comes back from save files: any word may hold anything.
TEST_F(SpriteTest, AnyInformationBlockIsSafeToDraw) {
  // Read as floats these include NaN, infinity, negative zero and a billion; read as signed
  // integers, -1 and the smallest int32.
  const uint32_t values[] = {0xFFFFFFFFu, 0x7F800000u, 0x7FC00000u, 0x80000000u, 0x4E6E6B28u, 0};
  KuvHandle s = solid(8, 8, 0xFFFF0000, 2, 2, 1);
  for (uint32_t v : values) {
    for (int word = 0; word < KUV_INFO_WORDS; ++word) {
      uint32_t info[KUV_INFO_WORDS];
      // The block is read back from the same sprite each time, so damage from earlier passes stays
      // and combinations build up.
      KuvSpriteGetInfo(s, info);
      info[word] = v;
      // A second word is spoiled in the same pass, so bad values also meet in pairs: word 0 goes
      // with word 3, word 1 with word 10.
      info[(word * 7 + 3) % KUV_INFO_WORDS] = v ^ 0x00FF00FFu;
      ASSERT_EQ(KuvSpriteSetInfo(s, info), 1);
      kuv::render_compose();
      KuvSpriteHit(s, 3, 3, 1);
      KuvSpriteGetForeground(3, 3);
      KuvSpriteRectSetPos(s, 1, 1);
    }
  }
  EXPECT_EQ(KuvSpriteGetWidth(s), 8);
}

TEST_F(SpriteTest, CellsAndRectangles) {
  KuvHandle s = KuvSpriteCreate(0, 30, 20, 1);
  uint32_t info[KUV_INFO_WORDS];
  KuvSpriteGetInfo(s, info);
  info[KUV_INFO_CELL_WIDTH] = 10;
  info[KUV_INFO_CELL_HEIGHT] = 5;
  KuvSpriteSetInfo(s, info);
  struct Case {
    int x, y;
    int32_t rect[4];
  } cases[] = {{0, 0, {0, 0, 10, 5}}, {2, 1, {20, 5, 30, 10}}, {1, 3, {10, 15, 20, 20}}};
  for (const Case& c : cases) {
    KuvSpriteRectSetPos(s, c.x, c.y);
    int32_t r[4];
    KuvSpriteGetRect(s, r);
    EXPECT_EQ(std::vector<int32_t>(r, r + 4), std::vector<int32_t>(c.rect, c.rect + 4)) << c.x << "," << c.y;
  }
  // The offset moves the grid's origin.
  KuvSpriteSetOffsetRect(s, 2, 1);
  KuvSpriteRectSetPos(s, 1, 1);
  int32_t r[4];
  KuvSpriteGetRect(s, r);
  // Cell (1, 1) now starts at 2 + 10 = 12 and 1 + 5 = 6.
  EXPECT_EQ(std::vector<int32_t>(r, r + 4), (std::vector<int32_t>{12, 6, 22, 11}));
  const int32_t set[4] = {1, 2, 4, 6};
  KuvSpriteSetRect(s, set);
  KuvSpriteGetRect(s, r);
  EXPECT_EQ(std::vector<int32_t>(r, r + 4), (std::vector<int32_t>{1, 2, 4, 6}));
  // The rectangle's size is the cell size from then on (a button sheet of 3 x 4 cells).
  KuvSpriteGetInfo(s, info);
  EXPECT_EQ(info[KUV_INFO_CELL_WIDTH], 3u);
  EXPECT_EQ(info[KUV_INFO_CELL_HEIGHT], 4u);
  // The offset of (2, 1) is still in force and has to be cleared first. Row 2 of cells 4 high then
  // runs from 8 to 12.
  KuvSpriteSetOffsetRect(s, 0, 0);
  KuvSpriteRectSetPos(s, 0, 2);
  KuvSpriteGetRect(s, r);
  EXPECT_EQ(std::vector<int32_t>(r, r + 4), (std::vector<int32_t>{0, 8, 3, 12}));
  const int32_t empty[4] = {0, 0, 0, 0};
  KuvSpriteSetRect(s, empty);
  KuvSpriteGetInfo(s, info);
  EXPECT_EQ(info[KUV_INFO_CELL_WIDTH], 3u);  // an empty rectangle leaves the cells alone
}

TEST_F(SpriteTest, LockNestsAndPixelsAreBgraRows) {
  KuvHandle s = KuvSpriteCreate(0, 3, 2, 1);
  int32_t pitch = 0, lines = 0;
  uint32_t* px = KuvSpriteLock(s, &pitch, &lines);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(pitch, 3);
  EXPECT_EQ(lines, 2);
  // The outputs may be null, and a nested lock returns the same pixels. Two locks are now held, so
  // two unlocks succeed below and the third returns 0.
  EXPECT_EQ(KuvSpriteLock(s, nullptr, nullptr), px);
  px[1 * 3 + 2] = 0x11223344;
  EXPECT_EQ(reinterpret_cast<uint8_t*>(px)[(1 * 3 + 2) * 4], 0x44);  // byte 0 is blue
  EXPECT_EQ(KuvSpriteUnlock(s), 1);
  EXPECT_EQ(KuvSpriteUnlock(s), 1);
  EXPECT_EQ(KuvSpriteUnlock(s), 0);  // not locked any more
  EXPECT_EQ(KuvGetPixel(s, 2, 1), 0x11223344u);
  EXPECT_EQ(KuvSetPixel(s, 0, 0, 0xFF00FF00), 1);
  EXPECT_EQ(KuvGetPixel(s, 0, 0), 0xFF00FF00u);
  EXPECT_EQ(KuvSetPixel(s, 3, 0, 1), 0);
  EXPECT_EQ(KuvGetPixel(s, -1, 0), 0u);
  // The right edge of 9 is cut to the width of 3, so only columns 1 and 2 of row 0 are painted.
  // The pixels at (0, 0) and (2, 1) keep their earlier values.
  const int32_t part[4] = {1, 0, 9, 1};
  KuvSpritePaint(s, part, 0xFFABCDEF);
  EXPECT_EQ(KuvGetPixel(s, 0, 0), 0xFF00FF00u);
  EXPECT_EQ(KuvGetPixel(s, 2, 0), 0xFFABCDEFu);
  EXPECT_EQ(KuvGetPixel(s, 2, 1), 0x11223344u);
}

TEST_F(SpriteTest, InfoOnlySpriteHasSizeButNoPicture) {
  KuvHandle s = KuvSpriteInfoCreate(nullptr, 16, 8, 3);
  EXPECT_EQ(KuvSpriteGetWidth(s), 16);
  KuvSpriteViewCtrl(s, 1);
  // The sprite is shown, yet the screen keeps its opaque black because there are no pixels to
  // draw.
  EXPECT_EQ(pixel(1, 1), 0xFF000000u);
  EXPECT_EQ(KuvGetPixel(s, 1, 1), 0u);
}

TEST_F(SpriteTest, HitAndForegroundUseTheVisibleCell) {
  KuvHandle back = solid(10, 10, 0xFFFF0000, 0, 0, 20);
  // The front sprite covers screen 5 to 14 both ways and is transparent but for its own pixel (0,
  // 0), which lies at screen (5, 5).
  KuvHandle front = solid(10, 10, 0x00000000, 5, 5, 10);
  KuvSetPixel(front, 0, 0, 0xFF00FF00);
  EXPECT_EQ(KuvSpriteHit(back, 9, 9, 0), 1);
  EXPECT_EQ(KuvSpriteHit(back, 10, 9, 0), 0);
  EXPECT_EQ(KuvSpriteHit(front, 6, 6, 0), 1);
  // The last argument of 1 makes the pixel's alpha count; with 0 the rectangle alone decides.
  EXPECT_EQ(KuvSpriteHit(front, 6, 6, 1), 0);  // transparent pixel there
  EXPECT_EQ(KuvSpriteHit(front, 5, 5, 1), 1);
  // The foreground goes by rectangle too: the front sprite is transparent at (7, 7) but is still
  // the one found.
  EXPECT_EQ(KuvSpriteGetForeground(7, 7), front);
  EXPECT_EQ(KuvSpriteGetForeground(2, 2), back);
  EXPECT_EQ(KuvSpriteGetForeground(30, 20), 0u);
  const int32_t cell[4] = {0, 0, 2, 2};
  KuvSpriteSetRect(front, cell);
  // The 2 x 2 cell covers only screen 5 and 6, so (7, 7) now falls through to the sprite behind.
  EXPECT_EQ(KuvSpriteGetForeground(7, 7), back);
  KuvSpriteViewCtrl(back, 0);
  EXPECT_EQ(KuvSpriteHit(back, 2, 2, 0), 0);
}

TEST_F(SpriteTest, RenderHandleAndArrays) {
  KuvHandle r = KuvRenderInit();
  ASSERT_NE(r, 0u);
  EXPECT_EQ(KuvRenderSetActive(r), 1);
  EXPECT_EQ(KuvRenderGetActive(), r);
  EXPECT_EQ(KuvRenderSetActive(r + 1), 0);
  // The zero in the middle must neither stop the release of the last sprite nor make the call
  // fail.
  KuvHandle list[3] = {KuvSpriteCreate(r, 1, 1, 0), 0, KuvSpriteCreate(r, 1, 1, 0)};
  EXPECT_EQ(KuvSpriteReleaseArray(r, list, 3), 1);
  EXPECT_EQ(KuvSpriteGetWidth(list[0]), 0);
  EXPECT_EQ(KuvSpriteGetWidth(list[2]), 0);
  EXPECT_EQ(KuvSpriteReleaseArray(r, nullptr, 3), 0);
  EXPECT_EQ(KuvRenderUninit(r), 1);
  // Ending the active renderer also clears the active handle.
  EXPECT_EQ(KuvRenderGetActive(), 0u);
}

}  // namespace
