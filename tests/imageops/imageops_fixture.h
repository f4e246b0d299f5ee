// The image-operation tests' fixture: a gradient picture on layers 3 and 5, a small
// half-transparent picture on layer 7 (layer 9 stays empty), and helpers to read pixels.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "graphics/graphics_fixture.h"
#include "script/command_table.h"
#include "script/dispatch.h"
#include "support/graphics_files.h"

namespace imageops_test {

using advasm::imm;
using advasm::kNone;
using advasm::Program;

constexpr const char* kInternalError = "内部エラー";

// The picture on layers 3 and 5: 16 x 8, opaque, every pixel different.
inline uint32_t Gradient(int x, int y) {
  return 0xFF000000u | static_cast<uint32_t>(x * 16) << 16 | static_cast<uint32_t>(y * 32) << 8 | 0x40u;
}

inline int Pause(AdvContext* c) {
  c->vm.yield = 1;
  return 1;
}

// "pause" in these scripts (sp_set_value, which no test here uses, borrowed for a plain yield),
// so that a test can change the engine's state between two parts of one script.
class PauseCommand {
 public:
  PauseCommand() : code_(AdvCommandFindByName("sp_set_value")->code), previous_(AdvCommandReplace(code_, Pause)) {}
  ~PauseCommand() { AdvCommandReplace(code_, previous_); }

 private:
  uint32_t code_;
  AdvCommandHandler previous_;
};

inline void PauseHere(Program& p) { p.call("sp_set_value", 0); }

class ImageOps : public graphics_test::GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    advtest::WritePng(game() / "GRAD.png", 16, 8, Gradient);
    advtest::WritePng(game() / "DOT.png", 4, 4, [](int, int) { return 0x80FF0000u; });
  }

  // A script that loads GRAD into layers 3 and 5 and DOT into layer 7, then runs BODY. The first
  // file record is unused (file number 0 means "no file" to the layers).
  static Program Script(const std::function<void(Program&)>& body) {
    Program p;
    p.file("!UNUSED");
    p.call("sp_set_ex", 0, {p.file("GRAD"), imm(3), imm(0), imm(0), imm(0)});
    p.call("sp_set_ex", 0, {p.file("GRAD"), imm(5), imm(0), imm(0), imm(0)});
    p.call("sp_set_ex", 0, {p.file("DOT"), imm(7), imm(0), imm(0), imm(0)});
    body(p);
    p.end();
    return p;
  }
  void Run(const std::function<void(Program&)>& body) {
    Start(Script(body));
    machine().Run();
  }
  AdvLayer& Layer(int n) { return ctx()->layers[n]; }
  std::vector<uint32_t> Pixels(int n) {
    const uint32_t sprite = LayerSprite(n);
    int32_t pitch = 0, lines = 0;
    const uint32_t* px = KuvSpriteLock(sprite, &pitch, &lines);
    std::vector<uint32_t> out;
    if (px) out.assign(px, px + static_cast<size_t>(pitch) * lines);
    KuvSpriteUnlock(sprite);
    return out;
  }
  uint32_t Pixel(int n, int x, int y) { return KuvGetPixel(LayerSprite(n), x, y); }
  int Logged(const char* text) { return machine().log().count(text); }
  bool SlotsEmpty(int n) {
    static const AdvLayerSlot kEmpty{};
    for (const AdvLayerSlot& s : Layer(n).slots)
      if (std::memcmp(&s, &kEmpty, sizeof s) != 0) return false;
    return (Layer(n).dwFlags & ADV_LAYER_HAS_SLOTS) == 0;
  }
  // Runs the script on from a pause with fast skip on.
  void RunFastSkipped() {
    ctx()->sceneSkip = 1;
    machine().Run();
    ctx()->sceneSkip = 0;
  }

  PauseCommand pause_;
};

}  // namespace imageops_test
