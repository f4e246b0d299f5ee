// A whole headless run of an assembled story: it shows a picture, plays music and a message,
// saves the slot, changes everything, loads the slot, and goes on at the saved message with the
// picture on screen and the music playing again.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "advasm/program.h"
#include "core/sjis_text.h"
#include "kuv/render/codec.h"
#include "support/engine_run.h"
#include "support/graphics_files.h"
#include "support/wav_files.h"

namespace {

using advasm::imm;
using advasm::none;
using advasm::Program;

// A second of a quiet square wave, 16-bit mono PCM.
void WriteTone(const std::filesystem::path& path) {
  constexpr int kRate = 22050;
  std::vector<double> values(kRate);
  for (int i = 0; i < kRate; ++i) values[i] = (i % 50 < 25 ? 2000 : -2000) / 32767.0;
  advtest::WriteBytes(path, advtest::PcmWavBytes(kRate, 1, 16, values));
}

uint32_t PixelOf(const std::filesystem::path& png, int x, int y) {
  std::ifstream in(png, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  kuv::render::Image image;
  std::string error;
  if (!kuv::render::decode_image(bytes.data(), bytes.size(), false, image, error)) return 0;
  return image.pixels[static_cast<size_t>(y) * image.width + x];
}

TEST(SavedStoryRun, LoadsTheSlotAndGoesOnAtTheMessageWithItsPictureAndMusic) {
  Program p;
  p.call("text_init", 0, {imm(24), imm(16), imm(500), imm(600), imm(100), imm(16), imm(470), imm(0)});
  p.call("sp_set_ex", 0, {p.file("room"), imm(2), imm(100), imm(100), imm(0)});
  p.call("run", 0, {imm(0), imm(0), imm(0)});
  p.call("bgm_play", 0, {imm(0), p.file("music"), imm(5), imm(0), imm(0), imm(0), imm(0)});
  p.mov(advasm::user(0), imm(1));
  p.call("text", 0, {none(), none(), p.text("first"), imm(0)});
  p.call("save", 0, {imm(1), imm(1)});
  p.call("sp_cls", 0, {imm(-1)});
  p.call("run", 0, {imm(0), imm(0), imm(0)});
  p.call("bgm_stop", 0, {imm(-1), imm(0)});
  p.mov(advasm::user(0), imm(2));
  p.call("text", 0, {none(), none(), p.text("second"), imm(0)});
  p.call("load", 0, {imm(1)});
  advasm::Label idle = p.label_here();
  p.call("wait_frame", 0);
  p.jmp(idle);

  advtest::GameFolder game(p);
  advtest::WritePng(game.game() / "room.png", 200, 150, [](int, int) { return 0xFF336699u; });
  WriteTone(game.game() / "music.wav");
  advtest::GameRun run = advtest::Frames(140);
  run.input = "20 click 300 300\n30 click 300 300\n60 click 300 300\n70 click 300 300\n";
  run.screenshots = {{50, "changed.png"}, {130, "loaded.png"}};
  advtest::GameResult r = game.Run(run);
  ASSERT_EQ(r.started, 1);
  ASSERT_TRUE(r.last);

  EXPECT_TRUE(std::filesystem::exists(r.save_folder / "save001.dat"));
  EXPECT_TRUE(r.has("second"));  // the story went on past the save before loading
  EXPECT_EQ(r.last->userMemory[0], 1);
  EXPECT_STREQ(r.last->textWindow.szText, "first");
  EXPECT_NE(r.last->sound.bgm[0].lFile, 0);
  EXPECT_NE(r.last->sound.bgm[0].hSound, 0u);
  EXPECT_NE(PixelOf(r.folder / "changed.png", 150, 150), 0xFF336699u);
  EXPECT_EQ(PixelOf(r.folder / "loaded.png", 150, 150), 0xFF336699u);
}

}  // namespace
