// A load brings back the screen that was saved: layers whose recorded operations read other
// layers (an alpha copy, blurs, a copy, a channel copy), numbered below or above their source,
// come back pixel for pixel. Whole headless runs: a screenshot before the save and one after the
// load are compared.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "advasm/program.h"
#include "kuv/render/codec.h"
#include "support/engine_run.h"
#include "support/graphics_files.h"

namespace {

using advasm::imm;
using advasm::Program;
using advasm::reg;
using advasm::sys;

std::vector<uint32_t> Pixels(const std::filesystem::path& png) {
  std::ifstream in(png, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  kuv::render::Image image;
  std::string error;
  if (!kuv::render::decode_image(bytes.data(), bytes.size(), false, image, error)) return {};
  return image.pixels;
}

void WaitFrames(Program& p, int n) {
  for (int i = 0; i < n; ++i) p.call("wait_frame", 0);
}

struct Operation {
  const char* what;
  int layer, source;  // the layer that records it and the layer it reads
  std::vector<int64_t> args;
  const char* command;
};

// The layers' pictures: every layer shows a picture of its own, side by side.
void PlaceLayer(Program& p, int layer, const char* file) {
  const int x = (layer % 8) * 150, y = (layer / 8) * 130;
  p.call("sp_set_ex", 0, {p.file(file), imm(layer), imm(x), imm(y), imm(0)});
}

// Shows the layers, records OPERATION, takes a save point and a screenshot, saves, clears the
// screen, loads and takes another screenshot.
Program Story(const Operation& op) {
  Program p;
  p.file("!UNUSED");
  for (int layer : {op.layer, op.source}) PlaceLayer(p, layer, layer == op.source ? "SOURCE" : "BASE");
  PlaceLayer(p, 20, "BASE");  // a layer nothing reads
  std::vector<advasm::Operand> args;
  for (int64_t v : op.args) args.push_back(imm(v));
  p.call(op.command, 0, std::span<const advasm::Operand>(args));
  p.call("run", 0, {imm(0), imm(0), imm(0)});
  p.call("save_point", 0);
  // SystemMemory is not part of a save: word 0 tells the run after the load from the first one.
  p.mov(reg(9), imm(0));
  advasm::Label first = p.label();
  p.jz(first, sys(9));
  advasm::Label idle = p.label_here();
  p.call("wait_frame", 0);
  p.jmp(idle);
  p.bind(first);
  WaitFrames(p, 10);  // the screenshot "saved" at frame 8
  p.call("save", 0, {imm(1), imm(1)});
  p.mov(sys(9), imm(1));
  p.call("sp_cls", 0, {imm(-1)});
  p.call("run", 0, {imm(0), imm(0), imm(0)});
  WaitFrames(p, 10);  // the screenshot "cleared" at frame 18
  p.call("load", 0, {imm(1)});
  p.jmp(idle);  // the screenshot "loaded" at frame 40
  return p;
}

uint32_t Texture(int x, int y) {
  const uint32_t a = static_cast<uint32_t>((x * 5 + y * 3) % 256);
  return (a << 24) | static_cast<uint32_t>(x * 2) << 16 | static_cast<uint32_t>(y * 3) << 8 | static_cast<uint32_t>((x ^ y) & 0xFF);
}

TEST(LoadedScreen, OperationsThatReadOtherLayersComeBackPixelForPixel) {
  const Operation cases[] = {
      {"alpha copy from a higher layer", 2, 10, {2, 10, 200, 0}, "sp_alpha_copy"},
      {"alpha copy from a lower layer", 10, 2, {10, 2, 180, 1}, "sp_alpha_copy"},
      {"box blur of a higher layer", 3, 11, {3, 11, 3, 2, 2, 0}, "sp_boxblur"},
      {"gaussian blur of a higher layer", 4, 12, {4, 12, 4, 2}, "sp_gaussianblur"},
      {"motion blur of a higher layer", 5, 13, {5, 13, 6, 512, 8, 3}, "sp_motionblur"},
      {"motion blur of a lower layer", 14, 1, {14, 1, 6, 1024, 8, 4}, "sp_motionblur"},
      {"copy from a higher layer", 6, 15, {6, 10, 10, 60, 50, 15, 20, 30, 5}, "sp_bitblt"},
      {"channel copy from a higher layer", 7, 16, {7, 0, 0, 100, 80, 3, 16, 10, 5, 1, 6}, "sp_channel_copy"},
  };
  for (const Operation& op : cases) {
    SCOPED_TRACE(op.what);
    advtest::GameFolder game(Story(op));
    advtest::WritePng(game.game() / "BASE.png", 120, 100, Texture);
    advtest::WritePng(game.game() / "SOURCE.png", 120, 100, [](int x, int y) { return Texture(y + 7, x * 3); });
    advtest::GameRun run = advtest::Frames(44);
    run.screenshots = {{8, "saved.png"}, {18, "cleared.png"}, {40, "loaded.png"}};
    const advtest::GameResult r = game.Run(run);
    ASSERT_EQ(r.started, 1);
    const std::vector<uint32_t> saved = Pixels(r.folder / "saved.png");
    const std::vector<uint32_t> loaded = Pixels(r.folder / "loaded.png");
    ASSERT_FALSE(saved.empty());
    EXPECT_NE(Pixels(r.folder / "cleared.png"), saved);
    size_t differ = 0, first = saved.size();
    for (size_t i = 0; i < saved.size() && i < loaded.size(); ++i)
      if (saved[i] != loaded[i] && differ++ == 0) first = i;
    EXPECT_EQ(loaded.size(), saved.size());
    EXPECT_EQ(differ, 0u) << "first at x " << first % 1280 << " y " << first / 1280;
  }
}

}  // namespace
