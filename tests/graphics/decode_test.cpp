// The engine's pixel helpers: BMP and TGA decoding, bilinear resize, row-reversing copy.
#include <gtest/gtest.h>

#include "graphics/decode.h"
#include "support/graphics_files.h"

namespace {

using advtest::Bmp8Bytes;
using advtest::TgaBytes;

// Checks the pixel helpers on tiny pictures whose expected words can be worked out by hand. The
// byte builders make whole files in memory, AdvImageDecode fills a buffer from them, and a buffer
// that decoded is freed again. Decoded pixels are 0xAARRGGBB words with the top row first, so
// bottom-up files come out with their rows reversed. The resize and flip tests work on plain
// arrays.
TEST(Decode, Tga24RowsComeOutTopDown) {
  // Stored bottom-up: first row red, red; second row blue, blue.
  std::vector<uint8_t> file = TgaBytes(2, 2, 24, {0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 0, 0});
  AdvPixelBuffer b;
  ASSERT_EQ(AdvImageDecode(&b, file.data(), file.size()), 1);
  EXPECT_EQ(b.width, 2);
  EXPECT_EQ(b.bytes, 16);
  // The second stored row, blue, is the top one; the file has no alpha, so 0xFF is filled in.
  EXPECT_EQ(b.pixels[0], 0xFF0000FFu);
  EXPECT_EQ(b.pixels[1], 0xFF0000FFu);
  EXPECT_EQ(b.pixels[2], 0xFFFF0000u);
  AdvPixelBufferFree(&b);
  EXPECT_EQ(b.pixels, nullptr);
}

TEST(Decode, DepthsGiveTheirPixels) {
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    uint32_t first;
  } cases[] = {
      {"tga grey", TgaBytes(1, 1, 8, {0x80}), 0xFF808080u},
      {"tga 32", TgaBytes(1, 1, 32, {1, 2, 3, 4}), 0x04030201u},
  };
  for (const Case& c : cases) {
    AdvPixelBuffer b;
    // Stops here on a refusal, because the next line reads through pixels.
    ASSERT_EQ(AdvImageDecode(&b, c.file.data(), c.file.size()), 1) << c.what;
    EXPECT_EQ(b.pixels[0], c.first) << c.what;
    AdvPixelBufferFree(&b);
  }
}

TEST(Decode, Bmp8SkipsTheRowFill) {
  // Three pixels a row, one fill byte; rows bottom-up.
  std::vector<uint8_t> rows = {0, 1, 2, 0xEE, 2, 1, 0, 0xEE};
  std::vector<uint8_t> file = Bmp8Bytes(3, 2, {0x00FF0000, 0x0000FF00, 0x000000FF}, rows);
  AdvPixelBuffer b;
  ASSERT_EQ(AdvImageDecode(&b, file.data(), file.size()), 1);
  // The stored indices 0, 1, 2 are the bottom row, so the output starts with palette entries 2, 1,
  // 0, their alpha set to 0xFF.
  const uint32_t want[6] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(b.pixels[i], want[i]) << i;
  AdvPixelBufferFree(&b);
}

TEST(Decode, BadFilesAreRefused) {
  std::vector<uint8_t> cut = TgaBytes(4, 4, 24, std::vector<uint8_t>(20, 0));  // 48 data bytes needed
  std::vector<uint8_t> mapped = TgaBytes(1, 1, 8, {0}, 1);
  std::vector<uint8_t> depth16 = TgaBytes(1, 1, 16, {0, 0});
  std::vector<uint8_t> zero = TgaBytes(0, 3, 24, {});
  std::vector<uint8_t> bmp = Bmp8Bytes(3, 2, {}, {0, 1, 2, 0});  // one row of two
  std::vector<uint8_t> bmp_far = Bmp8Bytes(1, 1, {}, {0, 0, 0, 0});
  bmp_far[10] = 0xFF;  // pixel data offset past the file
  std::vector<uint8_t> tiny = {'B', 'M', 0};
  struct Case {
    const char* what;
    const std::vector<uint8_t>& file;
  } cases[] = {{"cut", cut}, {"colour map", mapped}, {"16 bits", depth16}, {"zero width", zero},
               {"bmp cut", bmp}, {"bmp offset", bmp_far}, {"tiny", tiny}};
  for (const Case& c : cases) {
    AdvPixelBuffer b;
    EXPECT_EQ(AdvImageDecode(&b, c.file.data(), c.file.size()), 0) << c.what;
    // A refusal leaves the pointer null, so this loop has nothing to free.
    EXPECT_EQ(b.pixels, nullptr) << c.what;
  }
}

TEST(Resize, ScaleOneCopies) {
  const uint32_t src[6] = {1, 2, 3, 0x10203040, 5, 0xFFFFFFFF};
  uint32_t dst[6] = {};
  AdvImageResizeBilinear(3, dst, 2, src, 3, 2, 1.0f, 1.0f);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(dst[i], src[i]) << i;
}

TEST(Resize, DoublingAveragesNeighboursAndRepeatsTheLastColumn) {
  const uint32_t src[4] = {0xFF000000, 0xFF0000FE, 0xFF000000, 0xFF0000FE};
  uint32_t dst[8] = {};
  AdvImageResizeBilinear(8, dst, 1, src, 4, 1, 2.0f, 2.0f);
  EXPECT_EQ(dst[0], 0xFF000000u);
  // Output column x samples source x / 2: column 1 lies half-way between 0x00 and 0xFE, giving
  // 0x7F. Column 7, at 3.5, has no right neighbour and takes column 3 alone.
  EXPECT_EQ(dst[1], 0xFF00007Fu);
  EXPECT_EQ(dst[3], 0xFF00007Fu);
  EXPECT_EQ(dst[5], 0xFF00007Fu);
  EXPECT_EQ(dst[7], 0xFF0000FEu);
}

TEST(Resize, ColumnsPastTheScaledWidthAreLeftAlone) {
  const uint32_t src[2] = {7, 7};
  uint32_t dst[4] = {9, 9, 9, 9};
  AdvImageResizeBilinear(4, dst, 1, src, 2, 1, 1.0f, 1.0f);
  EXPECT_EQ(dst[1], 7u);
  // Two source columns at scale 1 fill only columns 0 and 1 of the four.
  EXPECT_EQ(dst[2], 9u);
}

TEST(FlipCopy, RowsAreReversed) {
  const uint32_t src[6] = {1, 2, 3, 4, 5, 6};
  uint32_t dst[6] = {};
  AdvImageFlipCopy(dst, src, 2, 3);
  // Whole rows of two change places; the order inside a row stays.
  const uint32_t want[6] = {5, 6, 3, 4, 1, 2};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(dst[i], want[i]);
}

}  // namespace
