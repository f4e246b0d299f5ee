// Group 0x12, image files in a whole headless run: a layer stretched into another, saved as PNG
// and JPEG into the save folder, and a picture file loaded into a layer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "advasm/program.h"
#include "kuv/render/codec.h"
#include "support/graphics_files.h"
#include "support/graphics_run.h"

namespace {

namespace fs = std::filesystem;
using advasm::imm;

kuv::render::Image Decode(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  kuv::render::Image image;
  std::string error;
  EXPECT_TRUE(kuv::render::decode_image(bytes.data(), bytes.size(), false, image, error)) << p << error;
  return image;
}

TEST(ImageFileCommands, StretchSaveAndLoad) {
  advasm::Program p;
  p.call("sp_set_ex", 0, {p.file("LEFT_RIGHT"), imm(0), imm(0), imm(0), imm(0)});
  p.call("sp_set_ex", 0, {p.file("SMALL"), imm(1), imm(0), imm(0), imm(0)});
  p.call("run", 0, {imm(0), imm(0), imm(0)});
  p.call("graph_stretch", 0, {imm(1), imm(0), imm(0)});
  p.call("save_png", 0, {imm(1), p.text("stretched.png")});
  p.call("save_jpeg", 0, {imm(0), p.text("whole.jpg")});
  p.call("save_png24", 0, {imm(0), p.text("whole24.png")});
  p.call("save_png", 0, {imm(5), p.text("empty.png")});       // no picture on the layer
  p.call("save_png", 0, {imm(0), p.text("..\\escape.png")});  // outside the save folder
  p.call("save_png", 0, {imm(128), p.text("bad.png")});       // no such layer
  p.call("load_file", 0, {imm(1), p.text("SMALL.png")});
  p.call("save_png", 0, {imm(1), p.text("reloaded.png")});
  p.call("load_file", 0, {imm(1), p.text("nothing.png")});
  p.call("graph_stretch", 0, {imm(1), imm(9), imm(0)});       // no picture to stretch from
  p.call("save_png", 0, {imm(1), p.text("unchanged.png")});
  advasm::Label idle = p.label_here();
  p.call("run", 0, {imm(0), imm(0), imm(0)});
  p.jmp(idle);

  advtest::PictureGame game(p);
  // Left half red, right half blue, 8 x 2; the target layer is 4 x 4 green.
  advtest::WritePng(game.game() / "LEFT_RIGHT.png", 8, 2, [](int x, int) { return x < 4 ? 0xFFFF0000u : 0xFF0000FFu; });
  advtest::WritePng(game.game() / "SMALL.png", 4, 4, [](int, int) { return 0xFF00FF00u; });
  const advtest::PictureRunResult run = game.Run(5, 32, 24, {});
  ASSERT_EQ(run.started, 1);
  const fs::path save = game.game().parent_path() / "save";

  const kuv::render::Image stretched = Decode(save / "stretched.png");
  ASSERT_EQ(stretched.width, 4);
  ASSERT_EQ(stretched.height, 4);
  EXPECT_EQ(stretched.pixels[0], 0xFFFF0000u);
  EXPECT_EQ(stretched.pixels[3 * 4 + 3], 0xFF0000FFu);
  EXPECT_TRUE(fs::exists(save / "whole.jpg"));
  EXPECT_EQ(Decode(save / "whole24.png").width, 8);
  EXPECT_EQ(Decode(save / "reloaded.png").pixels[0], 0xFF00FF00u);
  EXPECT_EQ(Decode(save / "unchanged.png").pixels[0], 0xFF00FF00u);
  EXPECT_FALSE(fs::exists(save / "empty.png"));
  EXPECT_FALSE(fs::exists(game.game() / "escape.png"));

  EXPECT_TRUE(run.has("Save Png 1, stretched.png"));
  EXPECT_TRUE(run.has("Save Jpeg 0, whole.jpg"));
  EXPECT_TRUE(run.has("Save Png24 0, whole24.png"));
  EXPECT_TRUE(run.has("Can't Save Png 5, empty.png"));
  EXPECT_TRUE(run.has("Can't Save Png 0, ..\\escape.png"));
  EXPECT_TRUE(run.has("no = 128"));
  EXPECT_TRUE(run.has("Load File 1, SMALL.png"));
  EXPECT_TRUE(run.has("Can't Load File 1, nothing.png"));
}

}  // namespace
