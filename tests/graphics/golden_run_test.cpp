// A whole headless run: a script shows a background, then a character with a crossfade; the
// screenshots at the crossfade's midpoint and after its end are compared with golden pictures,
// every channel within 2 of them (the blend's rounding). ADV_UPDATE_GOLDEN=1 writes them anew.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "kuv/render/codec.h"
#include "support/graphics_files.h"
#include "support/graphics_run.h"

namespace {

using advasm::imm;

constexpr int kWidth = 160, kHeight = 90;
constexpr int kTolerance = 2;
// Frame k shows the time (k - 1) x 1000 / 60 ms. The background is shown in frame 2, the
// crossfade of 600 ms starts in frame 3: half-way in frame 21, over by frame 39.
constexpr int kBackgroundFrame = 2, kMidFrame = 21, kEndFrame = 45;

advasm::Program CrossfadeScript() {
  advasm::Program p;
  p.call("sp_set_ex", 0, {p.file("BG_ROOM"), imm(0), imm(0), imm(0), imm(0)});
  p.call("run", 0, {imm(0), imm(0), imm(0)});
  p.call("sp_set", 0, {p.file("CH_GIRL"), imm(10), imm(14), imm(2)});
  p.call("run", 0, {imm(1), imm(600), imm(0)});
  advasm::Label idle = p.label_here();
  p.call("run", 0, {imm(0), imm(0), imm(0)});
  p.jmp(idle);
  return p;
}

void WritePictures(const std::filesystem::path& game) {
  advtest::WritePng(game / "BG_ROOM.png", kWidth, kHeight, [](int x, int y) {
    return 0xFF000000u | static_cast<uint32_t>(x * 255 / kWidth) << 16 | static_cast<uint32_t>(y * 255 / kHeight) << 8 | 0x60;
  });
  // A figure with a soft edge: opaque inside, alpha falling off over 4 pixels.
  advtest::WritePng(game / "CH_GIRL.png", 40, 60, [](int x, int y) {
    const int edge = std::min({x, y, 39 - x, 59 - y});
    const uint32_t alpha = edge >= 4 ? 255u : static_cast<uint32_t>(edge * 64);
    return alpha << 24 | 0xE0A080u;
  });
}

std::vector<uint8_t> ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

kuv::render::Image Decode(const std::filesystem::path& p) {
  std::vector<uint8_t> bytes = ReadAll(p);
  kuv::render::Image image;
  std::string error;
  EXPECT_TRUE(kuv::render::decode_image(bytes.data(), bytes.size(), false, image, error)) << p << error;
  return image;
}

int ChannelDiff(uint32_t a, uint32_t b) {
  int worst = 0;
  for (int s = 0; s < 32; s += 8)
    worst = std::max(worst, std::abs(static_cast<int>((a >> s) & 0xFF) - static_cast<int>((b >> s) & 0xFF)));
  return worst;
}

void ExpectMatchesGolden(const std::filesystem::path& shot, const std::string& name) {
  const std::filesystem::path golden = std::filesystem::path(ADV_SOURCE_DIR) / "tests/golden/graphics" / name;
  if (std::getenv("ADV_UPDATE_GOLDEN")) {
    std::filesystem::create_directories(golden.parent_path());
    std::filesystem::copy_file(shot, golden, std::filesystem::copy_options::overwrite_existing);
    return;
  }
  kuv::render::Image want = Decode(golden), got = Decode(shot);
  ASSERT_EQ(got.width, want.width) << name;
  ASSERT_EQ(got.height, want.height) << name;
  int worst = 0, wx = 0, wy = 0;
  for (int y = 0; y < got.height; ++y)
    for (int x = 0; x < got.width; ++x) {
      const int d = ChannelDiff(got.pixels[y * got.width + x], want.pixels[y * want.width + x]);
      if (d > worst) worst = d, wx = x, wy = y;
    }
  EXPECT_LE(worst, kTolerance) << name << " differs most at " << wx << "," << wy;
}

TEST(GoldenRun, BackgroundAndCharacterCrossfade) {
  advtest::PictureGame game(CrossfadeScript());
  WritePictures(game.game());
  advtest::PictureRunResult run = game.Run(kEndFrame, kWidth, kHeight, {kBackgroundFrame, kMidFrame, kEndFrame});
  ASSERT_EQ(run.started, 1);
  EXPECT_TRUE(run.has("run  1, 600"));
  EXPECT_FALSE(run.has("sprite load error"));

  // Independent of the golden pictures: the character's middle goes from the background to the
  // character's colour, half-way at the midpoint. Slot 14 of 21: x = 14 x 8 - 20, bottom-anchored.
  kuv::render::Image before = Decode(game.shot_path(kBackgroundFrame));
  kuv::render::Image mid = Decode(game.shot_path(kMidFrame));
  kuv::render::Image end = Decode(game.shot_path(kEndFrame));
  ASSERT_EQ(end.width, kWidth);
  const int cx = 14 * 8 - 20 + 20, cy = kHeight - 30;
  const uint32_t b = before.pixels[cy * kWidth + cx], m = mid.pixels[cy * kWidth + cx], e = end.pixels[cy * kWidth + cx];
  EXPECT_EQ(e, 0xFFE0A080u);
  EXPECT_NE(b, e);
  for (int s = 0; s < 24; s += 8) {
    const int want = (static_cast<int>((b >> s) & 0xFF) + static_cast<int>((e >> s) & 0xFF)) / 2;
    EXPECT_NEAR(static_cast<int>((m >> s) & 0xFF), want, 8) << "channel shift " << s;
  }
  EXPECT_EQ(before.pixels[0], end.pixels[0]);  // the background did not move

  ExpectMatchesGolden(game.shot_path(kMidFrame), "crossfade_mid.png");
  ExpectMatchesGolden(game.shot_path(kEndFrame), "crossfade_end.png");
}

}  // namespace
