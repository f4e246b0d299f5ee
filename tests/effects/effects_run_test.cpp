// Whole headless runs: what the player sees of the flash and of the screen raster.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "kuv/render/codec.h"
#include "support/graphics_files.h"
#include "support/graphics_run.h"

namespace {

using advasm::imm;

constexpr int kWidth = 160, kHeight = 96;
constexpr uint32_t kBlue = 0xFF2040C0u, kWhite = 0xFFFFFFFFu;

// Blue left of x = 80, white from there on.
void WriteBackground(const std::filesystem::path& game) {
  advtest::WritePng(game / "BG.png", kWidth, kHeight, [](int x, int) { return x < 80 ? kBlue : kWhite; });
}

kuv::render::Image Shot(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  kuv::render::Image image;
  std::string error;
  EXPECT_TRUE(kuv::render::decode_image(bytes.data(), bytes.size(), false, image, error)) << p << error;
  return image;
}
uint32_t At(const kuv::render::Image& image, int x, int y) {
  return image.pixels.empty() ? 0 : image.pixels[static_cast<size_t>(y) * image.width + x];
}

// The background on layer 0, shown.
void Show(advasm::Program& p) {
  p.call("sp_set_ex", 0, {p.file("BG"), imm(0), imm(0), imm(0), imm(0)});
  p.call("run", 0, {imm(0), imm(0), imm(0)});
}

TEST(EffectRuns, TheFlashCoversEverythingForItsTimeThenThePictureShowsAgain) {
  advasm::Program p;
  Show(p);
  p.call("flush", 0, {imm(255), imm(0), imm(0), imm(300)});
  advasm::Label idle = p.label_here();
  p.call("wait_frame", 0);
  p.jmp(idle);
  advtest::PictureGame game(p);
  WriteBackground(game.game());
  const advtest::PictureRunResult r = game.Run(40, kWidth, kHeight, {6, 36});
  ASSERT_EQ(r.started, 1);
  EXPECT_TRUE(r.has("flush 0xFFFF0000"));
  const kuv::render::Image during = Shot(game.shot_path(6)), after = Shot(game.shot_path(36));
  EXPECT_EQ(At(during, 10, 10), 0xFFFF0000u);
  EXPECT_EQ(At(during, 150, 90), 0xFFFF0000u);
  EXPECT_EQ(At(after, 10, 10), kBlue);
  EXPECT_EQ(At(after, 150, 90), kWhite);
}

TEST(EffectRuns, TheScreenRasterBendsTheEdgeOfTheLayersBehindIt) {
  advasm::Program p;
  Show(p);
  // Amplitude 8, no motion, one wave down the screen: row y moves by 8 sin(2 pi y / H).
  p.call("raster", 0, {imm(0), imm(0), imm(100), imm(8)});
  advasm::Label idle = p.label_here();
  p.call("wait_frame", 0);
  p.jmp(idle);
  advtest::PictureGame game(p);
  WriteBackground(game.game());
  const advtest::PictureRunResult r = game.Run(8, kWidth, kHeight, {6});
  ASSERT_EQ(r.started, 1);
  const kuv::render::Image shot = Shot(game.shot_path(6));
  EXPECT_EQ(At(shot, 84, 0), kWhite);             // no shift on the first row
  EXPECT_EQ(At(shot, 84, kHeight / 4), kBlue);    // the crest: the edge moved 8 to the right
  EXPECT_EQ(At(shot, 76, 3 * kHeight / 4), kWhite);  // the trough: 8 to the left
}

}  // namespace
