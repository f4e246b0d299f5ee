// Pixel commands that leave no record: sp_paint, sp_fill_alpha, sp_update_argb, sp_set_pixel
// and sp_stretchblt, and the resampling loops behind the stretch.
#include <algorithm>
#include <numeric>

#include "graphics/decode.h"
#include "graphics/stretch.h"
#include "imageops_fixture.h"

namespace imageops_test {
namespace {

using PixelCommands = ImageOps;

// The four numbers after the colour are left, top, right and bottom, and four zeros stand for the
// whole sprite. On layer 3, (2,1)-(4,3) covers columns 2 and 3 of rows 1 and 2, so (3,2) is
// painted while (4,2) and (1,1) keep the gradient.
TEST_F(PixelCommands, PaintFillsTheWholeSpriteOrARectangleAndDropsTheTexts) {
  Run([](Program& p) {
    p.call("sp_paint", 0, {imm(5), p.file("#FF00FF00"), imm(0), imm(0), imm(0), imm(0)});
    p.call("sp_paint", 0, {imm(3), p.file("#0x80123456"), imm(2), imm(1), imm(4), imm(3)});
    p.call("sp_paint", 0, {imm(7), kNone, imm(0), imm(0), imm(0), imm(0)});
  });
  const std::vector<uint32_t> all = Pixels(5);
  EXPECT_TRUE(std::all_of(all.begin(), all.end(), [](uint32_t px) { return px == 0xFF00FF00u; }));
  EXPECT_EQ(Pixel(3, 2, 1), 0x80123456u);
  EXPECT_EQ(Pixel(3, 3, 2), 0x80123456u);
  EXPECT_EQ(Pixel(3, 4, 2), Gradient(4, 2));  // right and bottom are exclusive
  EXPECT_EQ(Pixel(3, 1, 1), Gradient(1, 1));
  EXPECT_EQ(Pixel(7, 0, 0), 0u);  // no colour: 0
  EXPECT_TRUE(machine().log().has("sp_paint 5, 0xFF00FF00, 0, 0, 0, 0"));

  // The text has to be added between two runs: the first Run stops at the pause with layer 5 in
  // place, the test pushes a text by hand, and the second Run resumes with the paint that must
  // empty the list.
  Start(Script([](Program& p) {
    PauseHere(p);
    p.call("sp_paint", 0, {imm(5), p.file("#FF000000"), imm(0), imm(0), imm(0), imm(0)});
  }));
  machine().Run();
  AdvLayerText text;
  text.text = "covered";
  Layer(5).VecTagTextPtr->push_back(text);
  machine().Run();
  EXPECT_TRUE(Layer(5).VecTagTextPtr->empty());
}

TEST_F(PixelCommands, FillAlphaSetsTheAlphaOfEveryPixel) {
  // The alpha is wider than a byte on purpose: of 0x1A7 the low byte 0xA7 is used, and the excess
  // bit must not spill into the pixel.
  Run([](Program& p) { p.call("sp_fill_alpha", 0, {imm(5), imm(0x1A7)}); });
  const std::vector<uint32_t> px = Pixels(5);
  for (int i = 0; i < 16 * 8; ++i) ASSERT_EQ(px[i], (Gradient(i % 16, i / 16) & 0x00FFFFFFu) | 0xA7000000u) << i;
}

// Each byte becomes (pixel byte x factor byte) >> 8, so a factor of 0xFF is not neutral: 255 x 255
// = 65025, and 65025 >> 8 = 254.
TEST_F(PixelCommands, UpdateArgbMultipliesTheBytesOfAClippedRectangle) {
  Run([](Program& p) {
    p.call("sp_paint", 0, {imm(5), p.file("#FFFF00FF"), imm(0), imm(0), imm(0), imm(0)});
    // The rectangle is given as x, y, width and height, unlike sp_paint's. From x -4 a width of 8
    // leaves columns 0 to 3, and from y 6 a height of 100 leaves rows 6 and 7.
    p.call("sp_update_argb", 0, {imm(5), imm(-4), imm(6), imm(8), imm(100), imm(0xFFFFFFFF)});
    // Clipping at the far corner leaves the single pixel (15,7), and a different factor in each
    // byte shows that the channels are multiplied separately.
    p.call("sp_update_argb", 0, {imm(3), imm(15), imm(7), imm(9), imm(9), imm(0x80FF4000)});
  });
  EXPECT_EQ(Pixel(5, 3, 7), 0xFEFE00FEu);  // 255 x 255 gives 254, 0 stays 0
  EXPECT_EQ(Pixel(5, 4, 7), 0xFFFF00FFu);  // right of the rectangle
  EXPECT_EQ(Pixel(5, 3, 5), 0xFFFF00FFu);  // above it
  // 255 x 0x80 -> 127, 0xF0 x 0xFF -> 239, 0xE0 x 0x40 -> 56, 0x40 x 0 -> 0.
  EXPECT_EQ(Pixel(3, 15, 7), 0x7FEF3800u);
  EXPECT_TRUE(machine().log().has("sp_update_argb  5, (-4,6),(8,100),FFFFFFFF"));

  // A layer without a picture is an error for this command, whereas sp_stretchblt passes over such
  // a source silently.
  Run([](Program& p) { p.call("sp_update_argb", 0, {imm(9), imm(0), imm(0), imm(1), imm(1), imm(0)}); });
  EXPECT_TRUE(machine().log().has("not image... sp_update_argb 9"));
  EXPECT_EQ(Logged(kInternalError), 1);
}

TEST_F(PixelCommands, SetPixelWritesOnePixelInsideTheSprite) {
  Run([](Program& p) {
    p.call("sp_set_pixel", 0, {imm(5), imm(15), imm(7), imm(0x12345678)});
    // Column 16 is one past the right edge. If it were turned into an index unchecked, 0 * 16 + 16
    // would hit the first pixel of row 1, which the comparison of the whole picture would reveal.
    p.call("sp_set_pixel", 0, {imm(5), imm(16), imm(0), imm(0x12345678)});
    p.call("sp_set_pixel", 0, {imm(5), imm(-1), imm(0), imm(0x12345678)});
  });
  // Layers 3 and 5 start with the same picture, so the untouched layer 3 serves as the reference,
  // with the one written pixel patched in at 7 * 16 + 15 = 127, the last index.
  std::vector<uint32_t> expected = Pixels(3);
  expected[7 * 16 + 15] = 0x12345678u;
  EXPECT_EQ(Pixels(5), expected);
  EXPECT_TRUE(machine().log().has("sp_set_pixel  5, 15, 7, (hex)12345678"));

  Run([](Program& p) { p.call("sp_set_pixel", 0, {imm(9), imm(0), imm(0), imm(1)}); });
  EXPECT_TRUE(machine().log().has("error, sp_set_pixel  9, 0, 0, (hex)00000001"));
  EXPECT_EQ(Logged(kInternalError), 1);
}

TEST_F(PixelCommands, StretchbltWithEqualSizesCopiesWhateverTheMode) {
  // Mode 9 is no known mode, yet it copies too: with equal sizes the mode is not consulted.
  for (int mode : {0, 1, 2, 9}) {
    SCOPED_TRACE(mode);
    Run([&](Program& p) {
      // Black first, so that copied pixels can be told from ones left alone; both layers otherwise
      // hold the same gradient.
      p.call("sp_paint", 0, {imm(5), p.file("#FF000000"), imm(0), imm(0), imm(0), imm(0)});
      // The positions (1,2) and (3,4) are there to be ignored: both buffers are taken from their
      // first pixel. The closing -1 means no slot.
      p.call("sp_stretchblt", 0, {imm(5), imm(1), imm(2), imm(4), imm(2), imm(3), imm(3), imm(4), imm(4), imm(2),
                                  imm(mode), imm(-1)});
    });
    // The first 4 x 2 = 8 pixels of the source, in order, from the destination's first pixel.
    const std::vector<uint32_t> to = Pixels(5), from = Pixels(3);
    EXPECT_TRUE(std::equal(from.begin(), from.begin() + 8, to.begin()));
    // The ninth pixel is the first one past the 4 x 2 block and stays black, so the copy ends at
    // the pixel count.
    EXPECT_EQ(to[8], 0xFF000000u);
    EXPECT_TRUE(machine().log().has("sp_stretchblt 5, 1, 2, 4, 2, 3, 3, 4, 4, 2, " + std::to_string(mode)));
  }
}

TEST_F(PixelCommands, StretchbltSizesThatLeaveABufferDoNothing) {
  // Sizes are tested by pixel count against the 16 x 8 = 128 pixels of a sprite: 16 x 9 = 144 and
  // 17 x 8 = 136 are too many.
  const std::vector<std::vector<int64_t>> cases = {
      {16, 9, 16, 8},   // destination rows past the sprite
      {16, 8, 17, 8},   // source wider than its pixels
      {0, 8, 16, 8},    // empty destination
      {16, 8, 16, -1},  // negative source height
  };
  for (const std::vector<int64_t>& sizes : cases) {
    SCOPED_TRACE(sizes[0] * 1000 + sizes[1]);
    Run([&](Program& p) {
      p.call("sp_stretchblt", 0, {imm(5), imm(0), imm(0), imm(sizes[0]), imm(sizes[1]), imm(3), imm(0), imm(0),
                                  imm(sizes[2]), imm(sizes[3]), imm(0), imm(0)});
    });
    EXPECT_EQ(Pixels(5), Pixels(3));
    // Refused sizes are not an error: the command ends quietly and the script goes on.
    EXPECT_EQ(Logged(kInternalError), 0);
  }
  // The same holds for a source layer without a picture, here layer 9.
  Run([](Program& p) {
    p.call("sp_stretchblt", 0, {imm(5), imm(0), imm(0), imm(4), imm(4), imm(9), imm(0), imm(0), imm(4), imm(4),
                                imm(0), imm(0)});
  });
  EXPECT_EQ(Logged(kInternalError), 0);
  EXPECT_EQ(Pixels(5), Pixels(3));
}

TEST_F(PixelCommands, StretchbltResamplesTheSourceRows) {
  Run([](Program& p) {
    // Layer 3's first 8 pixels as a 4 x 2 picture, doubled into 8 x 4 of layer 5's rows of 8.
    p.call("sp_stretchblt", 0, {imm(5), imm(0), imm(0), imm(8), imm(4), imm(3), imm(0), imm(0), imm(4), imm(2),
                                imm(0), imm(0)});
  });
  const std::vector<uint32_t> to = Pixels(5), from = Pixels(3);
  // Both pictures are packed by their given widths, not by the sprites' 16 pixels. Row 3, column 7
  // is destination index 31 and comes from source index 1 * 4 + 3 = 7.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 8; ++c) EXPECT_EQ(to[r * 8 + c], from[(r / 2) * 4 + c / 2]) << r << "," << c;
  EXPECT_EQ(to[32], from[32]);  // past the 8 x 4 written: untouched
}

// ---- the resampling loops ---------------------------------------------------------------

TEST(Stretch, NearestRepeatsSourcePixels) {
  const std::vector<uint32_t> src = {1, 2, 3, 4, 5, 6};  // 3 x 2
  std::vector<uint32_t> dst(6 * 3, 0xEE);
  // Source positions are the step times the index, shifted down by 7. Columns give 0, 64, 128,
  // 192, 256, 320 and so 0, 0, 1, 1, 2, 2; rows give 0, 85, 170 and so 0, 0, 1.
  AdvStretchPixels(dst.data(), 6, 3, src.data(), 3, 2, ADV_STRETCH_NEAREST);
  // scale 2 x 1.5: steps 64 and 85 in 1/128 pixel.
  const std::vector<uint32_t> expected = {1, 1, 2, 2, 3, 3,  //
                                          1, 1, 2, 2, 3, 3,  //
                                          4, 4, 5, 5, 6, 6};
  EXPECT_EQ(dst, expected);
  std::vector<uint32_t> small(2, 0xEE);
  // Shrinking drops pixels without averaging them: column 1 starts at 191, and 191 >> 7 = 1, so
  // the third source column is never read.
  AdvStretchPixels(small.data(), 2, 1, src.data(), 3, 2, ADV_STRETCH_NEAREST);
  EXPECT_EQ(small, (std::vector<uint32_t>{1, 2}));  // step 191: columns 0 and 1
}

TEST(Stretch, ByteBilinearWorksOnSingleBytesWithZeroPastTheEdges) {
  // The source's bytes as 2 rows of 2: 0, 100 / 200, 40 (the rest of the buffer unread).
  std::vector<uint32_t> src(1, 0);
  auto* sb = reinterpret_cast<uint8_t*>(src.data());
  sb[0] = 0, sb[1] = 100, sb[2] = 200, sb[3] = 40;
  std::vector<uint32_t> dst(4, 0xFFFFFFFF);
  // The sizes count bytes here, not pixels, so the one-word source holds the full 2 x 2 picture
  // and four words hold the 4 x 4 result.
  AdvStretchPixels(dst.data(), 4, 4, src.data(), 2, 2, ADV_STRETCH_BYTE_BILINEAR);
  // Bytes of 4 rows of 4: steps of 128 (half a byte); past column 1 or row 1 the neighbours are 0.
  const auto* db = reinterpret_cast<const uint8_t*>(dst.data());
  // Byte 5 lies halfway both ways: row 0 gives (0 + 100) / 2 = 50, row 1 gives (200 + 40) / 2 =
  // 120, and their mean is 85. Byte 15 has three zero neighbours, which leaves 40 / 4 = 10.
  const uint8_t expected[16] = {0, 50, 100, 50, 100, 85, 70, 35, 200, 120, 40, 20, 100, 60, 20, 10};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(db[i], expected[i]) << i;
}

TEST(Stretch, Mode2IsTheEnginesBilinearResizeAndUnknownModesDoNothing) {
  std::vector<uint32_t> src(4 * 3);
  std::iota(src.begin(), src.end(), 0xFF102030u);
  std::vector<uint32_t> a(10 * 7, 0), b(10 * 7, 0);
  AdvStretchPixels(a.data(), 10, 7, src.data(), 4, 3, ADV_STRETCH_BILINEAR);
  // The scale factors are passed as destination over source; the stretch has to derive the same
  // ones from its sizes for the results to match.
  AdvImageResizeBilinear(10, b.data(), 7, src.data(), 4, 3, 10.0f / 4, 7.0f / 3);
  EXPECT_EQ(a, b);
  // Without this check, two calls that wrote nothing would compare equal and pass.
  EXPECT_NE(a, std::vector<uint32_t>(a.size(), 0));
  std::vector<uint32_t> c(10 * 7, 0);
  AdvStretchPixels(c.data(), 10, 7, src.data(), 4, 3, 3);
  EXPECT_EQ(c, std::vector<uint32_t>(c.size(), 0));
}

}  // namespace
}  // namespace imageops_test
