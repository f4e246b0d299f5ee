// Image decoders on small files written here, their truncated and lying variants, the encoders,
// and image files through the sprite calls.
#include <cstring>
#include <functional>

#include <zlib.h>

#include "kuv/core/options.h"
#include "kuv/files/files.h"
#include "kuv/render/codec.h"
#include "os/folders.h"
#include "render_support.h"
#include "support/graphics_files.h"
#include "support/jpeg_files.h"

using namespace render_test;
using kuv::render::Image;

namespace {

using Bytes = std::vector<uint8_t>;

void put16(Bytes& b, size_t at, uint32_t v) {
  b[at] = v & 0xFF;
  b[at + 1] = (v >> 8) & 0xFF;
}
void put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xFF;
}

// A bitmap with a 40-byte header; rows are given in file order (bottom-up unless top_down).
Bytes bmp(int w, int h, int bits, const Bytes& palette, const Bytes& rows, uint32_t compression = 0,
          bool top_down = false) {
  size_t offset = 14 + 40 + palette.size();
  Bytes b(offset);
  b[0] = 'B', b[1] = 'M';
  put32(b, 2, static_cast<uint32_t>(offset + rows.size()));
  put32(b, 10, static_cast<uint32_t>(offset));
  put32(b, 14, 40);
  put32(b, 18, w);
  put32(b, 22, top_down ? -h : h);
  put16(b, 26, 1);
  put16(b, 28, bits);
  put32(b, 30, compression);
  put32(b, 46, bits <= 8 ? static_cast<uint32_t>(palette.size() / 4) : 0);
  if (!palette.empty()) std::memcpy(b.data() + 54, palette.data(), palette.size());
  b.insert(b.end(), rows.begin(), rows.end());
  return b;
}

Bytes tga(int type, int w, int h, int bits, int descriptor, const Bytes& map, int map_bits, const Bytes& data) {
  Bytes b(18);
  b[1] = map.empty() ? 0 : 1;
  b[2] = static_cast<uint8_t>(type);
  put16(b, 5, static_cast<uint32_t>(map.empty() ? 0 : map.size() / (map_bits / 8)));
  b[7] = static_cast<uint8_t>(map.empty() ? 0 : map_bits);
  put16(b, 12, w);
  put16(b, 14, h);
  b[16] = static_cast<uint8_t>(bits);
  b[17] = static_cast<uint8_t>(descriptor);
  b.insert(b.end(), map.begin(), map.end());
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

Bytes png_of(const std::vector<uint32_t>& px, int w, int h, bool alpha) {
  Bytes out;
  EXPECT_TRUE(kuv::render::encode_png(px.data(), w, h, alpha, out));
  return out;
}

struct Fixture {
  const char* name;
  Bytes file;
  int w, h;
  std::vector<uint32_t> pixels;  // top-down
};

std::vector<Fixture> fixtures() {
  const uint32_t R = 0xFFFF0000, G = 0xFF00FF00, B = 0xFF0000FF, W = 0xFFFFFFFF, K = 0xFF000000;
  std::vector<Fixture> f;
  // 24 bits, 3 x 2, rows padded to 12 bytes, bottom row first.
  f.push_back({"bmp24", bmp(3, 2, 24, {}, {0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0,  // R G B
                                          255, 255, 255, 0, 0, 0, 0, 0, 255, 0, 0, 0}),  // W K R
               3, 2, {W, K, R, R, G, B}});
  f.push_back({"bmp8", bmp(3, 2, 8, {0, 0, 255, 0, 0, 255, 0, 0}, {0, 1, 0, 0, 1, 1, 0, 0}), 3, 2, {G, G, R, R, G, R}});
  f.push_back({"bmp32 top-down", bmp(2, 1, 32, {}, {1, 2, 3, 0x80, 4, 5, 6, 0xFF}, 0, true), 2, 1,
               {0x80030201, 0xFF060504}});
  f.push_back({"bmp1", bmp(9, 1, 1, {0, 0, 0, 0, 255, 255, 255, 0}, {0xAA, 0x80, 0, 0}), 9, 1,
               {W, K, W, K, W, K, W, K, W}});
  f.push_back({"bmp16", bmp(2, 1, 16, {}, {0x1F, 0x00, 0x00, 0x7C}), 2, 1, {B, R}});
  // RLE8: a run of 3 of index 1 and 1 of index 0, end of line, then 4 literal pixels, end.
  f.push_back({"bmp rle8", bmp(4, 2, 8, {0, 0, 255, 0, 0, 255, 0, 0}, {3, 1, 1, 0, 0, 0, 0, 4, 0, 1, 0, 1, 0, 1}, 1),
               4, 2, {R, G, R, G, G, G, G, R}});
  // RLE4, 5 x 3, palette R G B W: a run of 5 (nibbles 0, 1 in turn), end of line, an absolute run
  // of 5 (three bytes and a pad byte), end of line, a delta of 4 columns, a run of 1, the end.
  // Pixels never reached stay transparent.
  f.push_back({"bmp rle4", bmp(5, 3, 4, {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0},
                               {5, 0x01, 0, 0, 0, 5, 0x12, 0x30, 0x10, 0, 0, 0, 0, 2, 4, 0, 1, 0x33, 0, 1}, 2),
               5, 3, {0, 0, 0, 0, W, G, B, W, R, G, R, G, R, G, R}});
  f.push_back({"tga24", tga(2, 2, 2, 24, 0, {}, 0, {0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 0, 0}), 2, 2, {B, B, R, R}});
  f.push_back({"tga32 top-down", tga(2, 2, 1, 32, 0x28, {}, 0, {1, 2, 3, 0x40, 4, 5, 6, 0xFF}), 2, 1,
               {0x40030201, 0xFF060504}});
  f.push_back({"tga grey", tga(3, 1, 1, 8, 0, {}, 0, {0x80}), 1, 1, {0xFF808080}});
  f.push_back({"tga rle", tga(10, 3, 1, 24, 0x20, {}, 0, {0x81, 0, 255, 0, 0x00, 255, 0, 0}), 3, 1, {G, G, B}});
  f.push_back({"tga mapped", tga(1, 2, 1, 8, 0x20, {0, 0, 255, 255, 0, 0}, 24, {1, 0}), 2, 1, {B, R}});
  f.push_back({"tga right-to-left", tga(2, 2, 1, 24, 0x30, {}, 0, {0, 0, 255, 255, 0, 0}), 2, 1, {B, R}});
  std::vector<uint32_t> px = {0x80FF0000, 0xFF00FF00, 0x00000000, 0xFF0000FF};
  f.push_back({"png", png_of(px, 2, 2, true), 2, 2, px});
  f.push_back({"png24", png_of(px, 2, 2, false), 2, 2, {0xFFFF0000, G, K, B}});
  return f;
}

TEST(Decoders, EachFormatGivesItsPixelsTopDown) {
  for (const Fixture& f : fixtures()) {
    SCOPED_TRACE(f.name);
    Image image;
    std::string error;
    ASSERT_TRUE(kuv::render::decode_image(f.file.data(), f.file.size(), false, image, error)) << error;
    EXPECT_EQ(image.width, f.w);
    EXPECT_EQ(image.height, f.h);
    EXPECT_EQ(image.pixels, f.pixels);
    Image header;
    ASSERT_TRUE(kuv::render::decode_image(f.file.data(), f.file.size(), true, header, error));
    EXPECT_EQ(header.width, f.w);
    EXPECT_TRUE(header.pixels.empty());
  }
}

TEST(Decoders, JpegRoundTripIsClose) {
  std::vector<uint32_t> px(16 * 16, 0xFF4080C0);
  Bytes jpeg;
  ASSERT_TRUE(kuv::render::encode_jpeg(px.data(), 16, 16, 90, jpeg));
  Image image;
  std::string error;
  ASSERT_TRUE(kuv::render::decode_image(jpeg.data(), jpeg.size(), false, image, error)) << error;
  ASSERT_EQ(image.pixels.size(), px.size());
  for (uint32_t p : image.pixels) EXPECT_LE(channel_diff(p, 0xFF4080C0), 4);
  Bytes cut(jpeg.begin(), jpeg.begin() + jpeg.size() / 2);
  EXPECT_FALSE(kuv::render::decode_image(cut.data(), cut.size(), false, image, error));
  EXPECT_TRUE(image.pixels.empty());
}

TEST(Decoders, TruncatedFilesFail) {
  for (const Fixture& f : fixtures()) {
    SCOPED_TRACE(f.name);
    bool compressed = std::strncmp(f.name, "png", 3) == 0;
    for (size_t n : {size_t{0}, size_t{1}, size_t{2}, size_t{17}, size_t{30}, f.file.size() / 2, f.file.size() - 1}) {
      if (n >= f.file.size() || (compressed && n > f.file.size() - 12)) continue;
      Bytes cut(f.file.begin(), f.file.begin() + n);
      Image image;
      std::string error;
      EXPECT_FALSE(kuv::render::decode_image(cut.data(), cut.size(), false, image, error)) << n;
      EXPECT_FALSE(error.empty());
      EXPECT_TRUE(image.pixels.empty());
    }
  }
}

TEST(Decoders, LyingHeadersAreRefused) {
  std::vector<Fixture> base = fixtures();
  auto find = [&](const char* name) {
    for (const Fixture& f : base)
      if (std::strcmp(f.name, name) == 0) return f.file;
    return Bytes{};
  };
  struct Case {
    const char* what;
    const char* fixture;
    std::function<void(Bytes&)> change;
  } cases[] = {
      {"bmp huge width", "bmp24", [](Bytes& b) { put32(b, 18, 0x7FFFFFFF); }},
      {"bmp huge height", "bmp24", [](Bytes& b) { put32(b, 22, 1 << 20); }},
      {"bmp height min", "bmp24", [](Bytes& b) { put32(b, 22, 0x80000000u); }},
      {"bmp zero width", "bmp24", [](Bytes& b) { put32(b, 18, 0); }},
      {"bmp depth 7", "bmp24", [](Bytes& b) { put16(b, 28, 7); }},
      {"bmp planes 2", "bmp24", [](Bytes& b) { put16(b, 26, 2); }},
      {"bmp compression 9", "bmp24", [](Bytes& b) { put32(b, 30, 9); }},
      {"bmp offset past end", "bmp24", [](Bytes& b) { put32(b, 10, 5000); }},
      {"bmp offset inside header", "bmp24", [](Bytes& b) { put32(b, 10, 20); }},
      {"bmp header size", "bmp24", [](Bytes& b) { put32(b, 14, 41); }},
      {"bmp file size lies", "bmp24", [](Bytes& b) { put32(b, 2, 100000); }},
      {"bmp palette count", "bmp8", [](Bytes& b) { put32(b, 46, 1000); }},
      {"bmp palette past offset", "bmp8", [](Bytes& b) { put32(b, 46, 200); }},
      {"bmp index past palette", "bmp8", [](Bytes& b) { b[b.size() - 8] = 7; }},
      {"bmp rle4 of 8 bits", "bmp rle4", [](Bytes& b) { put16(b, 28, 8); }},
      {"bmp rle4 index past palette", "bmp rle4", [](Bytes& b) { b[71] = 0x0F; }},
      {"tga huge size", "tga24", [](Bytes& b) { put16(b, 12, 60000), put16(b, 14, 60000); }},
      {"tga type 4", "tga24", [](Bytes& b) { b[2] = 4; }},
      {"tga map without type", "tga24", [](Bytes& b) { put16(b, 5, 3); }},
      {"tga interleaved", "tga24", [](Bytes& b) { b[17] = 0x40; }},
      {"tga alpha bits on 24", "tga24", [](Bytes& b) { b[17] = 8; }},
      {"tga map index out", "tga mapped", [](Bytes& b) { b[b.size() - 1] = 9; }},
      {"tga map entry size", "tga mapped", [](Bytes& b) { b[7] = 12; }},
      {"tga rle run past end", "tga rle", [](Bytes& b) { b[18] = 0x85; }},
      {"png width", "png", [](Bytes& b) { put32(b, 16, 0x40000000); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes file = find(c.fixture);
    ASSERT_FALSE(file.empty());
    c.change(file);
    Image image;
    std::string error;
    EXPECT_FALSE(kuv::render::decode_image(file.data(), file.size(), false, image, error));
    EXPECT_FALSE(error.empty());
  }
}

// A run-length stream that ends before its end code (the file's own sizes agree) shows the
// picture as far as it goes, for 4 and 8 bits alike. Pixels a run or a delta puts past the end of
// a row are dropped and the rest is kept (other writers encode the padding pixel of an odd width);
// a delta past the top ends the picture.
TEST(Decoders, RunLengthStreamsShowWhatTheyReachInsideThePicture) {
  const uint32_t R = 0xFFFF0000, G = 0xFF00FF00;
  const std::vector<uint32_t> palette = {0xFF0000, 0x00FF00};
  const struct {
    const char* what;
    int bits;
    std::vector<uint8_t> stream;
    std::vector<uint32_t> pixels;  // 4 x 2, top-down
  } cases[] = {
      {"rle8 cut in an absolute run", 8, {3, 1, 1, 0, 0, 0, 0, 4, 0, 1}, {R, G, 0, 0, G, G, G, R}},
      {"rle8 without its end code", 8, {4, 1, 0, 0, 2, 0}, {R, R, 0, 0, G, G, G, G}},
      {"rle4 cut in an absolute run", 4, {4, 0x10, 0, 0, 0, 4, 0x01}, {R, G, 0, 0, G, R, G, R}},
      {"rle4 cut in a delta", 4, {3, 0x11, 0, 2, 1}, {0, 0, 0, 0, G, G, G, 0}},
      {"rle8 run of 5", 8, {5, 1, 0, 0, 4, 0, 0, 1}, {R, R, R, R, G, G, G, G}},
      {"rle8 absolute run of 5", 8, {0, 5, 1, 1, 1, 1, 1, 0, 0, 0, 4, 0, 0, 1}, {R, R, R, R, G, G, G, G}},
      {"rle4 run of 6", 4, {6, 0x11, 0, 0, 4, 0x00, 0, 1}, {R, R, R, R, G, G, G, G}},
      {"delta past the right edge", 8, {2, 1, 0, 2, 9, 0, 1, 1, 0, 0, 4, 0, 0, 1}, {R, R, R, R, G, G, 0, 0}},
      {"delta past the top", 8, {4, 1, 0, 2, 0, 5, 4, 0, 0, 1}, {0, 0, 0, 0, G, G, G, G}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes file = advtest::RleBmpBytes(4, 2, c.bits, palette, c.stream);
    Image image;
    std::string error;
    ASSERT_TRUE(kuv::render::decode_image(file.data(), file.size(), false, image, error)) << error;
    EXPECT_EQ(image.pixels, c.pixels);
  }
}

// CMYK and YCCK JPEGs become RGB: red ink, then a grey of half black ink; the inks are inverted
// where the Adobe marker says so.
TEST(Decoders, CmykAndYcckJpegsComeOutAsRgb) {
  std::vector<uint32_t> inks(16 * 16);
  for (size_t i = 0; i < inks.size(); ++i) inks[i] = i < 128 ? 0x00FFFF00u : 0x00000080u;
  const struct {
    const char* what;
    bool ycck, adobe;
  } cases[] = {{"adobe cmyk", false, true}, {"adobe ycck", true, true}, {"plain cmyk", false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes file = advtest::CmykJpegBytes(16, 16, inks, c.ycck, c.adobe);
    Image image;
    std::string error;
    ASSERT_TRUE(kuv::render::decode_image(file.data(), file.size(), false, image, error)) << error;
    ASSERT_EQ(image.pixels.size(), inks.size());
    EXPECT_LE(channel_diff(image.pixels[4 * 16 + 4], 0xFFFF0000u), 12);
    EXPECT_LE(channel_diff(image.pixels[12 * 16 + 4], 0xFF7F7F7Fu), 12);
  }
}

// A header with a valid checksum that claims more rows than the data holds.
TEST(Decoders, PngWithMoreRowsThanDataFails) {
  std::vector<uint32_t> px(50, 0xFF336699);
  Bytes file = png_of(px, 50, 1, true);
  file[20] = 0, file[21] = 0, file[22] = 0, file[23] = 100;  // height 100
  uLong crc = crc32(0, file.data() + 12, 17);
  for (int i = 0; i < 4; ++i) file[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
  Image image;
  std::string error;
  EXPECT_FALSE(kuv::render::decode_image(file.data(), file.size(), false, image, error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(image.pixels.empty());
}

// A JPEG whose frame header claims 4096 rows of 4096 pixels (64 MiB of pixels) but whose data
// holds 16: the decode fails at the end of the data, and the buffer has grown only with the
// rows decoded (the release build's peak memory shows it; a buffer of the claimed size was filled
// whole before).
TEST(Decoders, JpegWithMoreRowsThanDataFailsBeforeItsWholeBuffer) {
  std::vector<uint32_t> noise(4096 * 16);
  uint32_t seed = 1;
  for (uint32_t& p : noise) p = 0xFF000000u | ((seed = seed * 1103515245u + 12345u) >> 8);
  Bytes file;
  ASSERT_TRUE(kuv::render::encode_jpeg(noise.data(), 4096, 16, 100, file));
  size_t sof = 2;
  while (sof + 9 < file.size() && !(file[sof] == 0xFF && file[sof + 1] == 0xC0)) ++sof;
  ASSERT_LT(sof + 9, file.size());
  file[sof + 5] = 0x10, file[sof + 6] = 0x00;  // the height
  const long before = peak_kilobytes();
  Image image;
  std::string error;
  EXPECT_FALSE(kuv::render::decode_image(file.data(), file.size(), false, image, error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(image.pixels.empty());
  EXPECT_LT(peak_kilobytes() - before, 32 * 1024);
}

// Any byte of a small file changed: the decoder refuses or decodes, inside its buffers (the
// sanitizer build checks the inside).
TEST(Decoders, ChangedBytesNeverLeaveTheBuffers) {
  for (const Fixture& f : fixtures()) {
    SCOPED_TRACE(f.name);
    for (size_t i = 0; i < f.file.size(); ++i) {
      for (uint8_t v : {uint8_t{0}, uint8_t{0xFF}, static_cast<uint8_t>(f.file[i] ^ 0x80), static_cast<uint8_t>(f.file[i] + 1)}) {
        Bytes file = f.file;
        file[i] = v;
        expect_whole_or_refused(file);
      }
    }
  }
}

TEST(Decoders, RandomBytesAreNoImage) {
  Bytes noise(64);
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>(i * 37 + 11);
  Image image;
  std::string error;
  EXPECT_FALSE(kuv::render::decode_image(noise.data(), noise.size(), false, image, error));
  EXPECT_EQ(kuv::render::detect_image(noise.data(), noise.size()), kuv::render::ImageKind::Unknown);
}

TEST_F(ImageFileTest, LoadChoosesTheDecoderByContent) {
  std::vector<Fixture> all = fixtures();
  write_file(folder_ / "bg.pgd", all.back().file);   // a PNG named .pgd
  write_file(folder_ / "odd.png", all[0].file);      // a BMP named .png
  KuvHandle pgd = KuvSpriteLoad(0, "bg.pgd", 10);
  ASSERT_NE(pgd, 0u);
  EXPECT_EQ(KuvSpriteGetWidth(pgd), 2);
  EXPECT_EQ(KuvGetPixel(pgd, 1, 1), 0xFF0000FFu);
  KuvHandle odd = KuvSpriteLoad(0, "ODD.PNG", 10);
  ASSERT_NE(odd, 0u);
  EXPECT_EQ(KuvGetPixel(odd, 0, 0), 0xFFFFFFFFu);
  uint32_t info[KUV_INFO_WORDS];
  KuvSpriteGetInfo(odd, info);
  EXPECT_EQ(info[KUV_INFO_PRIORITY], 10u);
  EXPECT_EQ(info[KUV_INFO_SHOWN], 0u);
  // The fast-skip form reads only the size.
  KuvHandle info_only = KuvSpriteInfoCreate("bg.pgd", 0, 0, 5);
  EXPECT_EQ(KuvSpriteGetWidth(info_only), 2);
  EXPECT_EQ(KuvGetPixel(info_only, 1, 1), 0u);
}

TEST_F(ImageFileTest, ColourNamesMakeFilledSprites) {
  KuvHandle s = KuvSpriteLoad(0, "#FF0000FF", 3);
  ASSERT_NE(s, 0u);
  EXPECT_EQ(KuvSpriteGetWidth(s), kWidth);
  EXPECT_EQ(KuvSpriteGetHeight(s), kHeight);
  EXPECT_EQ(KuvGetPixel(s, 5, 5), 0xFF0000FFu);
  EXPECT_EQ(KuvGetPixel(KuvSpriteLoad(0, "#00000000", 3), 0, 0), 0u);
}

TEST_F(ImageFileTest, MissingFilesFailQuietlyAndBadOnesWithOneLine) {
  write_file(folder_ / "bad.bmp", Bytes{'B', 'M', 1, 2, 3});
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(KuvSpriteLoad(0, "none.png", 1), 0u);
  std::string quiet = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(quiet.find("image load error"), std::string::npos);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(KuvSpriteLoad(0, "bad.bmp", 1), 0u);
  std::string said = ::testing::internal::GetCapturedStderr();
  size_t first = said.find("image load error [bad.bmp]");
  EXPECT_NE(first, std::string::npos) << said;
  EXPECT_EQ(said.find("image load error", first + 1), std::string::npos);
  // The head of the last file read stays in the last file buffer.
  const uint8_t* head = KuvGetlpPool();
  EXPECT_EQ(head[0], 'B');
  EXPECT_EQ(head[4], 3);
  EXPECT_EQ(head[5], 0);
}

TEST_F(ImageFileTest, SaversWriteWhatLoadsBack) {
  std::filesystem::create_directories(folder_ / "save");
  adv::os::set_save_folder((folder_ / "save").c_str());
  KuvHandle s = KuvSpriteCreate(0, 8, 4, 1);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) KuvSetPixel(s, x, y, (static_cast<uint32_t>(x * 30) << 24) | (y * 60) << 8 | 0x40);
  ASSERT_EQ(KuvSpriteSaveTextureToPngFile(s, "shot.png"), 1);
  ASSERT_EQ(KuvSpriteSaveTextureToPng24File(s, "shot24.png"), 1);
  ASSERT_EQ(KuvSpriteSaveTextureToFile(s, "shot.jpg"), 1);
  std::filesystem::path saved = std::filesystem::path(kuv::files_write_path("shot.png"));
  ASSERT_TRUE(std::filesystem::exists(saved));
  auto load_back = [&](const char* name) {
    std::filesystem::copy_file(saved.parent_path() / name, folder_ / name);
    return KuvSpriteLoad(0, name, 1);
  };
  KuvHandle png = load_back("shot.png"), png24 = load_back("shot24.png"), jpg = load_back("shot.jpg");
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) {
      uint32_t want = KuvGetPixel(s, x, y);
      EXPECT_EQ(KuvGetPixel(png, x, y), want);
      EXPECT_EQ(KuvGetPixel(png24, x, y), want | 0xFF000000u);
      EXPECT_LE(channel_diff(KuvGetPixel(jpg, x, y), want | 0xFF000000u), 24);  // quality 90, 4:2:0 chroma
    }
  EXPECT_EQ(KuvSpriteSaveTextureToPngFile(s, "../escape.png"), 0);
  EXPECT_EQ(KuvSpriteSaveTextureToPngFile(0, "zero.png"), 0);
  // Loading a picture into a sprite replaces its pixels, clipped to its size.
  KuvHandle small = KuvSpriteCreate(0, 4, 4, 1);
  KuvSpritePaint(small, nullptr, 0xFFFFFFFF);
  ASSERT_EQ(KuvSpriteLoadTextureToFile(small, "shot.png"), 1);
  EXPECT_EQ(KuvGetPixel(small, 3, 3), KuvGetPixel(s, 3, 3));
  EXPECT_EQ(KuvSpriteLoadTextureToFile(small, "none.png"), 0);
  adv::os::set_save_folder("");
}

TEST_F(ImageFileTest, PngCellTextGivesTheCellSize) {
  std::vector<uint32_t> px(6 * 2, 0xFF00FF00);
  Bytes file = png_of(px, 6, 2, true);
  const char text[] = "cell\0" "2,2";
  Bytes chunk = {0, 0, 0, sizeof(text) - 1, 't', 'E', 'X', 't'};
  chunk.insert(chunk.end(), text, text + sizeof(text) - 1);
  uLong crc = crc32(0, chunk.data() + 4, static_cast<uInt>(chunk.size() - 4));
  for (int i = 3; i >= 0; --i) chunk.push_back(static_cast<uint8_t>(crc >> (8 * i)));
  file.insert(file.begin() + 33, chunk.begin(), chunk.end());  // after the header chunk
  write_file(folder_ / "cells.png", file);
  KuvHandle s = KuvSpriteLoad(0, "cells.png", 1);
  ASSERT_NE(s, 0u);
  uint32_t info[KUV_INFO_WORDS];
  KuvSpriteGetInfo(s, info);
  EXPECT_EQ(info[KUV_INFO_CELL_WIDTH], 2u);
  EXPECT_EQ(info[KUV_INFO_CELL_HEIGHT], 2u);
  int32_t rect[4];
  KuvSpriteRectSetPos(s, 2, 0);
  KuvSpriteGetRect(s, rect);
  EXPECT_EQ(std::vector<int32_t>(rect, rect + 4), (std::vector<int32_t>{4, 0, 6, 2}));
}

TEST(MemoryPool, GrowsAndKeepsItsStart) {
  auto* pool = static_cast<uint8_t*>(GetMemoryPool(0));
  ASSERT_NE(pool, nullptr);
  pool[0] = 42;
  auto* bigger = static_cast<uint8_t*>(GetMemoryPool(8u << 20));
  ASSERT_NE(bigger, nullptr);
  EXPECT_EQ(bigger[0], 42);
  bigger[(8u << 20) - 1] = 1;
  EXPECT_EQ(GetMemoryPool(0xFFFFFFFFu), nullptr);
}

}  // namespace

// KuvSetCursor: the arrow always; a picture file when it can be read and is at most 256 pixels
// a side (the hot spot is kept inside it by the platform).
TEST_F(ImageFileTest, CursorsComeFromPictureFilesOfASensibleSize) {
  advtest::WritePng(folder_ / "hand.png", 16, 16, [](int, int) { return 0xFF000000u; });
  advtest::WritePng(folder_ / "huge.png", 300, 2, [](int, int) { return 0xFF000000u; });
  EXPECT_EQ(KuvSetCursor(reinterpret_cast<const char*>(32512), 1, 0, 0), 1);
  EXPECT_EQ(KuvSetCursor("HAND.PNG", 0, 100, -4), 1);
  EXPECT_EQ(KuvSetCursor("none.tga", 0, 0, 0), 0);
  EXPECT_EQ(KuvSetCursor("huge.png", 0, 0, 0), 0);
}
