// Scaled, rotated and tilted sprites composed headless, written as the headless screenshot is
// written, and compared with a golden picture: every channel within 2 of it (float rounding).
// ADV_UPDATE_GOLDEN=1 writes the golden picture instead.
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "kuv/core/backend.h"
#include "kuv/render/codec.h"
#include "render_support.h"

using namespace render_test;

namespace {

// Composes one scene of transformed sprites, writes it as a PNG and compares it with the stored
// picture pixel by pixel. Both pictures are read back through the same decoder, so the comparison
// covers the file as written and not just the frame in memory. In update mode the new file
// replaces the stored one and nothing is compared.
class GoldenTest : public RenderTest {};

// Steps one colour per cell to the right and two per row of cells: with cells of 2, pixel (2, 2)
// gets index 1 + 2 = 3, yellow. When cell equals size the whole sprite is red.
KuvHandle checker(int size, int cell) {
  const uint32_t colours[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00};
  KuvHandle s = KuvSpriteCreate(0, size, size, 10);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) KuvSetPixel(s, x, y, colours[(x / cell + 2 * (y / cell)) % 4]);
  KuvSpriteViewCtrl(s, 1);
  return s;
}

TEST_F(GoldenTest, TransformedSpritesMatchTheGoldenScreenshot) {
  kuv::render_start(64, 48);
  KuvHandle back = KuvSpriteCreate(0, 64, 48, 100);
  // 63 * 4 = 252 and 47 * 5 = 235, so both gradients fit a byte. Neighbouring pixels differ by 4
  // or 5, more than the tolerance of 2.
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) KuvSetPixel(back, x, y, 0xFF000000u | (x * 4) << 16 | (y * 5) << 8 | 0x40);
  KuvSpriteViewCtrl(back, 1);
  KuvHandle scaled = checker(8, 2);
  KuvSpriteSetPos(scaled, 4, 4, 0);
  KuvSpriteSetScale(scaled, 2.0f, 2.0f);  // about the centre: covers 0..16
  KuvHandle turned = KuvSpriteCreate(0, 16, 6, 5);
  // Alpha climbs from 15 to 15 * 16 + 15 = 255 along the sprite, so the turned picture also tests
  // blending.
  for (int x = 0; x < 16; ++x)
    for (int y = 0; y < 6; ++y) KuvSetPixel(turned, x, y, (static_cast<uint32_t>(x * 16 + 15) << 24) | 0xFFFFFF);
  KuvSpriteSetPos(turned, 36, 10, 0);
  KuvSpriteSetRotateEx(turned, 0, 0, 30);
  KuvSpriteViewCtrl(turned, 1);
  KuvHandle tinted = checker(8, 4);
  KuvSpriteSetPos(tinted, 10, 28, 0);
  // Unequal scales with a quarter turn show the order of the two: scaling first gives 12 by 4,
  // turning first 4 by 12.
  KuvSpriteSetScale(tinted, 0.5f, 1.5f);
  KuvSpriteSetRotateExFloat(tinted, 0, 0, 90);
  KuvSpriteSetCenterOffset(tinted, 2, 0);
  KuvSpriteSetColor(tinted, 0x80FFFF00);
  KuvHandle tilted = checker(12, 3);
  KuvSpriteSetPos(tilted, 44, 30, 0);
  KuvSpriteSetRotateEx(tilted, 60, 0, 0);  // half height
  // One cell fills the sprite, so it is plain red; adding it drives red to 255 and leaves the
  // backdrop's green and blue.
  KuvHandle added = checker(8, 8);
  KuvSpriteSetPos(added, 28, 34, 0);
  KuvSpriteSetScale(added, 1.5f, 1.5f);
  KuvSpriteSetRenderMode(added, KUV_BLEND_ADD);

  kuv::Framebuffer f = kuv::render_compose();
  std::filesystem::path dir = scratch("golden");
  std::string shot = (dir / "transform.png").string();
  ASSERT_TRUE(kuv::write_png(shot, f.pixels, f.width, f.height));
  std::filesystem::path golden = std::filesystem::path(ADV_SOURCE_DIR) / "tests/golden/render/transform.png";
  if (std::getenv("ADV_UPDATE_GOLDEN")) {
    std::filesystem::copy_file(shot, golden, std::filesystem::copy_options::overwrite_existing);
    // Skips, so that a run which only wrote the picture does not count as a passed comparison.
    GTEST_SKIP() << "golden written: " << golden;
  }
  // Binary mode keeps the PNG bytes unchanged. A file that cannot be opened reads as no bytes.
  auto read = [](const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  };
  std::vector<uint8_t> want_bytes = read(golden), got_bytes = read(shot);
  kuv::render::Image want, got;
  std::string error;
  ASSERT_TRUE(kuv::render::decode_image(want_bytes.data(), want_bytes.size(), false, want, error)) << golden;
  ASSERT_TRUE(kuv::render::decode_image(got_bytes.data(), got_bytes.size(), false, got, error));
  // The loop below walks both pictures with the size of the new one, so the sizes must agree
  // first.
  ASSERT_EQ(got.width, want.width);
  ASSERT_EQ(got.height, want.height);
  int worst = 0, x_worst = 0, y_worst = 0;
  for (int y = 0; y < got.height; ++y)
    for (int x = 0; x < got.width; ++x) {
      int d = channel_diff(got.pixels[y * got.width + x], want.pixels[y * want.width + x]);
      if (d > worst) worst = d, x_worst = x, y_worst = y;
    }
  EXPECT_LE(worst, 2) << "at " << x_worst << "," << y_worst << " (screenshot " << shot << ")";
}

}  // namespace
