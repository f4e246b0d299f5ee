// Sprite-to-sprite operations, filters, copies, the target list and thumbnails, on exact pixels.
#include <numeric>

#include "render_support.h"

using namespace render_test;

namespace {

// Runs operations on sprites of a few pixels and reads the results back from the sprites
// themselves, mostly without composing a frame. Short rows of literal pixels are built, changed by
// one call and compared as a whole, so pixels outside the requested area are checked too. The back
// buffer and screen thumbnail tests do need a composed frame first, since they read the last one.
// Most calls return 1 when done and 0 when refused, and clipping to nothing still counts as done.
class OperationsTest : public RenderTest {
 protected:
  // The sprite is not made visible, so it stays out of composed frames unless a test shows it.
  KuvHandle row(std::vector<uint32_t> px) {
    KuvHandle s = KuvSpriteCreate(0, static_cast<int32_t>(px.size()), 1, 1);
    for (size_t i = 0; i < px.size(); ++i) KuvSetPixel(s, static_cast<int32_t>(i), 0, px[i]);
    return s;
  }
  // Reads row by row from the top, so pixel (x, y) is at y * width + x.
  std::vector<uint32_t> pixels(KuvHandle s) {
    std::vector<uint32_t> out;
    for (int y = 0; y < KuvSpriteGetHeight(s); ++y)
      for (int x = 0; x < KuvSpriteGetWidth(s); ++x) out.push_back(KuvGetPixel(s, x, y));
    return out;
  }
};

// When both pixels are half transparent, the mix yields colour not multiplied by alpha: alpha is
// 128 + 128 * 127 / 255 = 0xC0, and white's share is 128 / 192 of 255, which is 0xAA. A start at
// -1 skips a source pixel along with the target pixel, so target 0 receives source pixel 1.
TEST_F(OperationsTest, PixelOperations) {
  struct Case {
    const char* what;
    std::vector<uint32_t> dst, src, expected;
    std::function<int32_t(KuvHandle, KuvHandle)> run;
  } cases[] = {
      {"mix over", {0xFFFF0000, 0x00000000, 0x80000000}, {0x80FFFFFF, 0xFF0000FF, 0x80FFFFFF},
       {0xFFFF8080, 0xFF0000FF, 0xC0AAAAAA},
       [](KuvHandle d, KuvHandle s) { return KuvMixSpriteToSprite(d, 0, 0, 3, 1, s, 0, 0); }},
      {"mix keeps alpha", {0x40FF0000, 0x00000000}, {0x80FFFFFF, 0xFF0000FF}, {0x40FF8080, 0x000000FF},
       [](KuvHandle d, KuvHandle s) { return KuvMixSpriteToSpriteEx(d, 0, 0, 2, 1, s, 0, 0); }},
      {"mix offsets clip", {1, 2, 3}, {0xFF0000AA, 0xFF0000BB}, {1, 0xFF0000BB, 3},
       [](KuvHandle d, KuvHandle s) { return KuvMixSpriteToSprite(d, 1, 0, 5, 5, s, 1, 0); }},
      {"mix negative start", {1, 2, 3}, {0xFF0000AA, 0xFF0000BB, 0xFF0000CC}, {0xFF0000BB, 0xFF0000CC, 3},
       [](KuvHandle d, KuvHandle s) { return KuvMixSpriteToSprite(d, -1, 0, 3, 1, s, 0, 0); }},
      {"copy rgb", {0x10FF0000, 0x20FF0000}, {0xFF123456, 0x00ABCDEF}, {0x10123456, 0x20ABCDEF},
       [](KuvHandle d, KuvHandle s) { return KuvCopySpriteToSpriteRGB(d, 0, 0, s, 0, 0, 2, 1); }},
      {"red into alpha", {0xFF000011, 0xFF000022}, {0x00800000, 0x00400000}, {0x80000011, 0x40000022},
       [](KuvHandle d, KuvHandle s) { return KuvCopySpriteToSpriteChannel(d, 0, 0, 3, s, 0, 0, 2, 1, 2); }},
      {"bad channel", {1}, {2}, {1},
       [](KuvHandle d, KuvHandle s) { return 1 - KuvCopySpriteToSpriteChannel(d, 0, 0, 4, s, 0, 0, 1, 1, 0); }},
      {"alpha copy", {0xFF112233, 0x00112233}, {0x80000000, 0xFF000000}, {0x40112233, 0x80112233},
       [](KuvHandle d, KuvHandle s) { return KuvAlphaCopyFilter(d, s, 128); }},
      {"stretch nearest", {0, 0, 0, 0}, {0xFF0000AA, 0xFF0000BB}, {0xFF0000AA, 0xFF0000AA, 0xFF0000BB, 0xFF0000BB},
       [](KuvHandle d, KuvHandle s) { return StretchImage(d, s, 0, 0); }},
      {"stretch bilinear same size", {0, 0}, {0xFF0000AA, 0xFF0000BB}, {0xFF0000AA, 0xFF0000BB},
       [](KuvHandle d, KuvHandle s) { return StretchImage(d, s, 1, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KuvHandle d = row(c.dst), s = row(c.src);
    // The bad channel case returns 1 minus the call's result, so its refusal (0) also arrives here
    // as 1.
    EXPECT_EQ(c.run(d, s), 1);
    std::vector<uint32_t> got = pixels(d);
    ASSERT_EQ(got.size(), c.expected.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_LE(channel_diff(got[i], c.expected[i]), 1) << i << std::hex << " " << got[i];
  }
}

// Script values at the ends of the integer range clip to nothing and change nothing.
TEST_F(OperationsTest, ExtremeRectanglesAreHarmless) {
  KuvHandle d = row({1, 2, 3}), s = row({4, 5, 6});
  const int32_t lo = INT32_MIN, hi = INT32_MAX;
  // The width is added to the start: INT32_MIN + INT32_MAX is -1, so the area ends left of the
  // sprite.
  EXPECT_EQ(KuvMixSpriteToSprite(d, lo, lo, hi, hi, s, hi, lo), 1);
  EXPECT_EQ(KuvCopySpriteToSpriteRGB(d, hi, 0, s, lo, 0, hi, 1), 1);
  // Here start plus size exceeds 32 bits; a wrapped sum would be -2.
  EXPECT_EQ(KuvSpriteDeleteNoAlpha(d, hi, hi, hi, hi), 1);
  EXPECT_EQ(KuvSpriteDeleteNoAlpha255(d, lo, 0, hi, 1), 1);  // ends at x = -1
  EXPECT_EQ(pixels(d), (std::vector<uint32_t>{1, 2, 3}));
  // From -5 the area reaches far past column 2, so the whole row is cut out of it. The values 1, 2
  // and 3 have alpha 0 and are cleared.
  EXPECT_EQ(KuvSpriteDeleteNoAlpha255(d, -5, 0, hi, 1), 1);
  EXPECT_EQ(pixels(d), (std::vector<uint32_t>{0, 0, 0}));
  // These are edges, not sizes: huge is 2^32 - 1 wide, more than a 32-bit integer holds.
  const int32_t far[4] = {lo, lo, lo + 4, lo + 4}, huge[4] = {lo, lo, hi, hi};
  EXPECT_EQ(KuvSpriteCopy(0, s, huge, far, 1), 0u);
  KuvSpriteSetRect(s, far);
  KuvSpriteSetOffsetRect(s, hi, hi);
  KuvSpriteRectSetPos(s, hi, lo);
  KuvSpriteViewCtrl(s, 1);
  KuvSpriteSetRect(s, huge);
  KuvSpritePaint(s, huge, 0xFFFFFFFF);
  kuv::render_compose();
  // The sprite is now painted white and visible, so moving its rectangle off the pixels again is
  // what must keep (0, 0) black and the hit test at 0.
  KuvSpriteSetRect(s, far);
  EXPECT_EQ(pixel(0, 0), 0xFF000000u);
  EXPECT_EQ(KuvSpriteHit(s, 0, 0, 1), 0);
}

TEST_F(OperationsTest, DeletingByAlpha) {
  KuvHandle a = row({0x00123456, 0x01123456, 0xFF123456});
  // Clears only pixels with alpha 0, including the colour left in them; alpha 1 is kept.
  KuvSpriteDeleteNoAlpha(a, 0, 0, 3, 1);
  EXPECT_EQ(pixels(a), (std::vector<uint32_t>{0, 0x01123456, 0xFF123456}));
  // This one clears whatever is not fully opaque, so alpha 1 goes too. The 9 by 9 area is cut to
  // the row.
  KuvSpriteDeleteNoAlpha255(a, 1, 0, 9, 9);
  EXPECT_EQ(pixels(a), (std::vector<uint32_t>{0, 0, 0xFF123456}));
}

TEST_F(OperationsTest, MaskAlphaTakesAlphaOrGrey) {
  KuvHandle d = row({0xFF102030, 0xFF102030, 0xFF102030});
  uint32_t grey[2] = {0xFF404040, 0xFF808080};
  // The last member is the size in bytes: two pixels of 4 bytes.
  KuvPixelBuffer mask{2, 1, grey, 8};
  // The write starts at column 1 and the width of 5 is cut to the two mask pixels. Both are
  // opaque, so their grey becomes the alpha.
  EXPECT_EQ(KuvSpriteMaskAlpha(d, 1, 0, 5, 1, &mask, 0, 0), 1);
  EXPECT_EQ(pixels(d), (std::vector<uint32_t>{0xFF102030, 0x40102030, 0x80102030}));
  uint32_t alpha[2] = {0x20FFFFFF, 0x00000000};
  KuvPixelBuffer with_alpha{2, 1, alpha, 8};
  // This mask has alpha below 255, so alpha is used: the white pixel gives 0x20 and not 0xFF.
  KuvSpriteMaskAlpha(d, 0, 0, 2, 1, &with_alpha, 0, 0);
  EXPECT_EQ(pixels(d)[0], 0x20102030u);
  EXPECT_EQ(pixels(d)[1], 0x00102030u);
  KuvPixelBuffer lying{100, 100, alpha, 8};  // fewer bytes than its size says
  // 100 by 100 pixels need 40000 bytes and 8 are given, so the call is refused before anything is
  // read.
  EXPECT_EQ(KuvSpriteMaskAlpha(d, 0, 0, 2, 1, &lying, 0, 0), 0);
  EXPECT_EQ(KuvSpriteMaskAlpha(d, 0, 0, 2, 1, nullptr, 0, 0), 0);
}

TEST_F(OperationsTest, BlursSpreadAnImpulse) {
  // White on opaque black: after a blur, the red of a pixel is the share of the white point that
  // reached it.
  auto impulse = [&]() {
    KuvHandle s = KuvSpriteCreate(0, 9, 9, 1);
    KuvSpritePaint(s, nullptr, 0xFF000000);
    KuvSetPixel(s, 4, 4, 0xFFFFFFFF);
    return s;
  };
  auto red = [](uint32_t p) { return static_cast<int>((p >> 16) & 0xFF); };
  KuvHandle src = impulse(), dst = KuvSpriteCreate(0, 9, 9, 1);
  // Radius 1 averages 3 by 3 pixels, so each pixel around the centre gets 255 / 9 = 28, diagonals
  // included, and a pixel two columns away gets nothing.
  ASSERT_EQ(KuvBoxBlurFilter(dst, src, 1, 1, 1), 1);
  EXPECT_NEAR(red(KuvGetPixel(dst, 4, 4)), 255 / 9, 1);
  EXPECT_NEAR(red(KuvGetPixel(dst, 3, 5)), 255 / 9, 1);
  EXPECT_EQ(red(KuvGetPixel(dst, 2, 4)), 0);
  ASSERT_EQ(KuvGaussianBlurFilter(dst, src, 2), 1);
  EXPECT_GT(red(KuvGetPixel(dst, 4, 4)), red(KuvGetPixel(dst, 5, 4)));
  EXPECT_EQ(red(KuvGetPixel(dst, 5, 4)), red(KuvGetPixel(dst, 3, 4)));
  EXPECT_EQ(red(KuvGetPixel(dst, 4, 5)), red(KuvGetPixel(dst, 4, 3)));
  // Along the angle 0: each pixel averages itself and the two to its right.
  ASSERT_EQ(KuvMotionBlurFilter(dst, src, 2, 0.0, 3), 1);
  // Pixels look to the right, so the streak lies to the left of the white point: columns 2 to 4
  // get 255 / 3 = 85 each and column 5 gets none.
  EXPECT_NEAR(red(KuvGetPixel(dst, 2, 4)), 85, 1);
  EXPECT_NEAR(red(KuvGetPixel(dst, 4, 4)), 85, 1);
  EXPECT_EQ(red(KuvGetPixel(dst, 5, 4)), 0);
  EXPECT_EQ(red(KuvGetPixel(dst, 4, 3)), 0);
  // In place, and with sizes that differ.
  KuvHandle small = KuvSpriteCreate(0, 3, 3, 1);
  // The radius of 64 is far larger than the 9-pixel sprite, and source and target are the same
  // sprite. Only the return value is checked, since src is no longer an impulse afterwards.
  EXPECT_EQ(KuvBoxBlurFilter(src, src, 64, 64, 4), 1);
  EXPECT_EQ(KuvGaussianBlurFilter(small, src, 1000), 1);
  EXPECT_EQ(KuvBoxBlurFilter(0, src, 1, 1, 1), 0);
}

TEST_F(OperationsTest, SpriteCopyScalesTheRegionAndItsCells) {
  KuvHandle sheet = KuvSpriteCreate(0, 8, 4, 1);
  // Only the upper half is painted, so red in the copy shows that the region was taken and not the
  // whole sheet.
  const int32_t top[4] = {0, 0, 8, 2};
  KuvSpritePaint(sheet, top, 0xFFFF0000);
  uint32_t info[KUV_INFO_WORDS];
  KuvSpriteGetInfo(sheet, info);
  info[KUV_INFO_CELL_WIDTH] = 2;
  info[KUV_INFO_CELL_HEIGHT] = 2;
  KuvSpriteSetInfo(sheet, info);
  const int32_t source[4] = {0, 0, 8, 2}, target[4] = {0, 0, 4, 1};
  // 8 by 2 shrinks to 4 by 1, and the cell width shrinks with it from 2 to 1, so the copy still
  // has four cells across.
  KuvHandle copy = KuvSpriteCopy(0, sheet, source, target, 7);
  ASSERT_NE(copy, 0u);
  EXPECT_EQ(KuvSpriteGetWidth(copy), 4);
  EXPECT_EQ(KuvSpriteGetHeight(copy), 1);
  EXPECT_EQ(KuvGetPixel(copy, 3, 0), 0xFFFF0000u);
  KuvSpriteGetInfo(copy, info);
  EXPECT_EQ(info[KUV_INFO_CELL_WIDTH], 1u);
  EXPECT_EQ(info[KUV_INFO_PRIORITY], 7u);
  EXPECT_EQ(KuvSpriteCopy(0, 0, source, target, 7), 0u);
}

// The first sprite added is the one drawn into, and the others are placed relative to it: the dot
// at (12, 11) over a target at (10, 10) lands on its pixel (2, 1).
TEST_F(OperationsTest, TargetListDrawsIntoTheFirstSprite) {
  KuvHandle target = KuvSpriteCreate(0, 4, 4, 1);
  KuvSpriteSetPos(target, 10, 10, 0);
  KuvHandle dot = solid(1, 1, 0xFF00FF00, 12, 11, 1);
  KuvHandle hidden = KuvSpriteCreate(0, 4, 4, 1);
  KuvSpritePaint(hidden, nullptr, 0xFFFFFFFF);
  EXPECT_EQ(KuvTargetRenderListDraw(), 0);  // empty list
  KuvTargetRenderListAdd(target);
  KuvTargetRenderListAdd(dot);
  // Painted but not made visible, so it must leave no white in the target.
  KuvTargetRenderListAdd(hidden);
  EXPECT_EQ(KuvTargetRenderListAdd(0), 0);
  EXPECT_EQ(KuvTargetRenderListDraw(), 1);
  EXPECT_EQ(KuvGetPixel(target, 2, 1), 0xFF00FF00u);
  // Untouched target pixels stay transparent; no black background is laid down as on the screen.
  EXPECT_EQ(KuvGetPixel(target, 0, 0), 0u);
  KuvTargetRenderListClear();
  EXPECT_EQ(KuvTargetRenderListDraw(), 0);
}

TEST_F(OperationsTest, BackBufferCopyTakesTheLastFrame) {
  solid(4, 4, 0xFF0000FF, 0, 0, 1);
  // The copy reads the last composed frame, so the blue sprite has to be drawn first.
  kuv::render_compose();
  KuvHandle s = KuvSpriteCreate(0, 40, 2, 1);
  ASSERT_EQ(KuvSpriteBackBafferCopy(s), 1);
  EXPECT_EQ(KuvGetPixel(s, 3, 1), 0xFF0000FFu);
  EXPECT_EQ(KuvGetPixel(s, 5, 1), 0xFF000000u);
  EXPECT_EQ(KuvGetPixel(s, 35, 1), 0u);  // beyond the screen: untouched
}

// The screen thumbnail is kept between captures and only averaged again where the frame
// changed: after moves, paints and a screen transition it equals a fresh shrink of the frame.
TEST_F(OperationsTest, ScreenThumbnailFollowsTheFrame) {
  // One thumbnail pixel stands for a block of 10 by 10 frame pixels.
  constexpr int kScreenW = 320, kScreenH = 200, w = kScreenW / 10, h = kScreenH / 10;
  kuv::render_start(kScreenW, kScreenH);  // several tiles wide
  KuvHandle back = solid(kScreenW, kScreenH, 0xFF203040, 0, 0, 10);
  KuvHandle box = solid(30, 20, 0xFFFF8000, 5, 5, 1);
  // Computes the expected thumbnail from a full copy of the frame. The helper sprite is not shown
  // and is released before the shrink, so it does not alter the scene being tested.
  auto fresh = [&] {
    KuvHandle frame = KuvSpriteCreate(0, kScreenW, kScreenH, 99);
    EXPECT_EQ(KuvSpriteBackBafferCopy(frame), 1);
    std::vector<uint32_t> px = pixels(frame), out(static_cast<size_t>(w) * h);
    KuvSpriteRelease(0, frame);
    EXPECT_EQ(KuvThumbnailCreateEx(out.data(), w, h, px.data(), kScreenW, kScreenH), 1);
    return out;
  };
  std::vector<uint32_t> thumb(static_cast<size_t>(w) * h);
  // The changes build on each other. The first does nothing, to check the initial capture. The
  // move puts the box at (303, 191), off the 10-pixel grid and over two edges of the screen. The
  // last uncovers the repainted background.
  const std::function<void()> changes[] = {
      [&] {},
      [&] { KuvSpriteSetPos(box, static_cast<float>(kScreenW - 17), static_cast<float>(kScreenH - 9), 0); },
      [&] { KuvSpritePaint(back, nullptr, 0xFF00FF00); },
      [&] { KuvSpriteRelease(0, box); },
  };
  for (size_t i = 0; i < std::size(changes); ++i) {
    SCOPED_TRACE(i);
    changes[i]();
    // The thumbnail follows the composed frame, so a change has to be composed before the capture.
    kuv::render_compose();
    ASSERT_EQ(KuvThumbnailCreate(thumb.data(), static_cast<int32_t>(thumb.size() * 4), w, h), 1);
    // Compared exactly: reused parts must equal freshly averaged ones bit for bit.
    EXPECT_EQ(thumb, fresh());
  }
}

TEST_F(OperationsTest, ThumbnailsAndMosaics) {
  solid(16, 24, 0xFFFF0000, 0, 0, 1);
  solid(16, 24, 0xFF0000FF, 16, 0, 1);
  kuv::render_compose();
  // Both buffers are sized in pixels, but the capture call takes its size in bytes, hence the
  // factor 4.
  std::vector<uint32_t> thumb(8 * 6, 0);
  ASSERT_EQ(KuvThumbnailCreate(thumb.data(), static_cast<int32_t>(thumb.size() * 4), 8, 6), 1);
  EXPECT_EQ(thumb[0], 0xFFFF0000u);
  EXPECT_EQ(thumb[7], 0xFF0000FFu);
  EXPECT_EQ(thumb[5 * 8 + 3], 0xFFFF0000u);
  // The mosaic averages blocks of 3: columns 3 to 5 hold one red and two blue.
  ASSERT_EQ(KuvThumbnailCreateMosaic(thumb.data(), static_cast<int32_t>(thumb.size() * 4), 8, 6, 3), 1);
  EXPECT_EQ(thumb[3], thumb[0 * 8 + 5]);
  EXPECT_EQ(thumb[3], thumb[2 * 8 + 4]);
  // One red column and two blue ones average to 255 / 3 = 0x55 red and 0xAA blue.
  EXPECT_LE(channel_diff(thumb[3], 0xFF5500AA), 2) << std::hex << thumb[3];
  // 8 by 6 pixels need 192 bytes. A null buffer and a width of 0 are refused in the same way.
  EXPECT_EQ(KuvThumbnailCreate(thumb.data(), 10, 8, 6), 0);  // buffer too small
  EXPECT_EQ(KuvThumbnailCreate(nullptr, 1000, 8, 6), 0);
  EXPECT_EQ(KuvThumbnailCreate(thumb.data(), 1000, 0, 6), 0);
  // From given pixels.
  std::vector<uint32_t> source(4 * 2, 0xFF00FF00);
  // Indices 0, 1, 4 and 5 are the left two columns of both rows, so each thumbnail pixel averages
  // a 2 by 2 block of one colour.
  source[0] = source[1] = source[4] = source[5] = 0xFFFFFFFF;
  std::vector<uint32_t> two(2);
  ASSERT_EQ(KuvThumbnailCreateEx(two.data(), 2, 1, source.data(), 4, 2), 1);
  EXPECT_EQ(two, (std::vector<uint32_t>{0xFFFFFFFF, 0xFF00FF00}));
  // A mosaic block of 2 spans the whole thumbnail, so both pixels take the same average.
  ASSERT_EQ(KuvThumbnailCreateMosaicEx(two.data(), 2, 1, source.data(), 4, 2, 2), 1);
  EXPECT_EQ(two[0], two[1]);
  EXPECT_EQ(KuvThumbnailCreateEx(two.data(), 2, 1, nullptr, 4, 2), 0);
}

}  // namespace
