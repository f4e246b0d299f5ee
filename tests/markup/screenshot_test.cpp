// A headless run whose start draws marked-up Japanese text into a shown sprite: the screenshot
// holds the glyphs where the renderer put them, the coloured ones in their colour.
#include <gtest/gtest.h>
#include <png.h>
#include <stdlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/sjis_text.h"
#include "platform/render.h"
#include "platform/sprite.h"
#include "platform/task.h"
#include "text/markup.h"
#include "support/temp_folder.h"

namespace {

// Runs the engine headless for two frames, with a start callback that draws one line of text into
// a sprite, and then counts coloured pixels in the PNG it wrote. kX and kY tie both halves
// together: the sprite is placed there, and each counted area is offset from there. The image is
// read only after the engine has shut down.
constexpr int kX = 100, kY = 200;

int StartDrawing() {
  const KuvHandle renderer = KuvRenderInit();
  const KuvHandle sprite = KuvSpriteCreate(renderer, 512, 128, 100);
  // A start result of 0 reports the failure; success returns 1.
  if (!sprite) return 0;
  const std::string text =
      AdvUtf8ToSjis(reinterpret_cast<const char*>(u8"<rかんじ>漢字</r>の<c#FF0000>赤い</c>文字"));
  AdvMarkupEnv env;
  int32_t x = 0, y = 0;
  // Without a mask the text is still drawn, because a sprite is given; no reveal rectangles are
  // needed here.
  AdvTextRenderMarkupEx(env, sprite, text.c_str(), &x, &y, 480, 100, 24, 10, AdvTextColours{0x00FFFFFF, 0}, nullptr);
  KuvSpriteSetPos(sprite, static_cast<float>(kX), static_cast<float>(kY), 0.0f);
  KuvSpriteViewCtrl(sprite, 1);
  return 1;
}

struct Image {
  int width = 0, height = 0;
  std::vector<png_byte> rgba;
  // Four bytes are stored per pixel, row by row. Alpha is dropped and the rest packed as 0xRRGGBB;
  // x and y must be inside the image.
  uint32_t rgb(int x, int y) const {
    const png_byte* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    return (p[0] << 16) | (p[1] << 8) | p[2];
  }
};

bool ReadPng(const std::string& path, Image& image) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  bool ok = false;
  // With no error handlers set, libpng reports errors by jumping back to this point, so reading
  // goes inside the branch and the release below it.
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, f);
    png_read_info(png, info);
    image.width = static_cast<int>(png_get_image_width(png, info));
    image.height = static_cast<int>(png_get_image_height(png, info));
    // Only 8-bit RGBA is accepted, since the buffer and the row offsets assume four bytes per
    // pixel. Otherwise the row loop does not run.
    ok = png_get_color_type(png, info) == PNG_COLOR_TYPE_RGBA && png_get_bit_depth(png, info) == 8;
    image.rgba.resize(static_cast<size_t>(image.width) * image.height * 4);
    for (int y = 0; ok && y < image.height; ++y) {
      png_read_row(png, &image.rgba[static_cast<size_t>(y) * image.width * 4], nullptr);
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return ok;
}

// Right and bottom are exclusive, so neighbouring cells never count a pixel twice. Each match adds
// 1.
int Count(const Image& im, int x0, int y0, int x1, int y1, bool (*match)(uint32_t)) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += match(im.rgb(x, y));
  return n;
}

TEST(MarkupScreenshot, ShowsTheDrawnText) {
  const advtest::TempFolder folder;
  const std::string shot = folder / "text.png";
  std::vector<std::string> args = {"advrun", "--headless", "--frames", "2", "--screenshot", "1:" + shot};
  std::vector<const char*> argv;
  // The pointers refer into the strings of args, which must stay unchanged while the command line
  // is in use.
  for (const std::string& a : args) argv.push_back(a.c_str());
  ASSERT_EQ(KuvSetCommandLine(static_cast<int>(argv.size()), argv.data()), 0);
  KuvInitParams params;
  KuvDefaultCreate(&params);
  // The callback has to be in the parameters before KuvInit receives them.
  params.start = StartDrawing;
  ASSERT_NE(KuvInit(&params), 0);
  KuvRun();
  KuvUninit();

  Image im;
  ASSERT_TRUE(ReadPng(shot, im));
  const int top = kY + 11;  // below the ruby line of ruby size 10
  auto lit = [](uint32_t p) { return p != 0; };
  // The limits are loose because smoothed glyph edges are darker than the full colour; such faint
  // pixels count as neither red nor white.
  auto red = [](uint32_t p) { return (p >> 16) > 0x80 && ((p >> 8) & 0xFF) < 0x40 && (p & 0xFF) < 0x40; };
  auto white = [](uint32_t p) { return (p & 0xFF) > 0x80 && ((p >> 8) & 0xFF) > 0x80; };
  EXPECT_GT(Count(im, kX, kY, kX + 48, top, lit), 20);  // the ruby over the first two cells
  // Seven cells of 24 take 168 pixels, and each must hold a visible glyph of its own.
  for (int cell = 0; cell < 7; ++cell) {
    const int x0 = kX + cell * 24;
    EXPECT_GT(Count(im, x0, top, x0 + 24, top + 24, lit), 30) << cell;
  }
  // Cells 3 and 4 hold the red word: 3 * 24 = 72 up to 5 * 24 = 120.
  EXPECT_GT(Count(im, kX + 72, top, kX + 120, top + 24, red), 40);
  EXPECT_EQ(Count(im, kX + 72, top, kX + 120, top + 24, white), 0);
  EXPECT_GT(Count(im, kX + 120, top, kX + 168, top + 24, white), 40);
  EXPECT_EQ(Count(im, 0, 0, im.width, kY, lit), 0);                 // nothing above the sprite
  EXPECT_EQ(Count(im, kX + 170, kY, im.width, im.height, lit), 0);  // nor after the text
}

}  // namespace
