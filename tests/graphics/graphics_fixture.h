// The picture tests' fixture: a running screen, a game folder for picture files, an engine
// context from an assembled program, and the render lock held as the frame thread holds it.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "core/context.h"
#include "graphics/image.h"
#include "graphics/layer.h"
#include "graphics/layout.h"
#include "kuv/core/clock.h"
#include "kuv/core/hooks.h"
#include "kuv/core/options.h"
#include "platform/all.h"
#include "support/engine_machine.h"
#include "support/graphics_files.h"

namespace graphics_test {

class GraphicsTest : public testing::Test {
 protected:
  void SetUp() override {
    kuv::options().game_folder = game_.path().string();
    kuv::render_stop();
    kuv::render_start(1280, 720);
    AdvLayoutFree();
    KuvRenderLockEnter();
  }
  void TearDown() override {
    machine_.reset();
    AdvLayoutFree();
    KuvRenderLockLeave();
    kuv::render_stop();
    kuv::options().game_folder.clear();
  }

  // Loads PROGRAM into a fresh engine context (after the picture files were written).
  void Start(const advasm::Program& program) {
    machine_.reset();
    machine_ = std::make_unique<advtest::ScriptMachine>(program);
  }
  AdvContext* ctx() { return machine_->ctx(); }
  advtest::ScriptMachine& machine() { return *machine_; }
  const std::filesystem::path& game() const { return game_.path(); }

  // A one-colour PNG picture NAME.png (or another extension) in the game folder.
  void Picture(const std::string& file, int w, int h, uint32_t argb) {
    advtest::WritePng(game() / file, w, h, [argb](int, int) { return argb; });
  }

  uint32_t LayerSprite(int n) {
    const AdvLayer& l = ctx()->layers[n];
    return l.lpImage ? l.lpImage->hSprite : 0;
  }
  bool Shown(uint32_t sprite) {
    uint32_t info[KUV_INFO_WORDS] = {};
    return KuvSpriteGetInfo(sprite, info) && info[KUV_INFO_SHOWN] != 0;
  }

  advtest::TempFolder game_;
  std::unique_ptr<advtest::ScriptMachine> machine_;
};

// A running screen with a virtual clock set by milliseconds and an engine on an empty program;
// effects are on. Subclasses release what they own in ReleaseOwned, before the engine goes.
class ClockedGraphicsTest : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    kuv::clock_start(true);
    At(0);
    KuvEffectEnable(1);
    advasm::Program p;
    p.end();
    Start(p);
  }
  void TearDown() override {
    if (machine_) ReleaseOwned();
    KuvEffectEnable(1);
    GraphicsTest::TearDown();
  }
  virtual void ReleaseOwned() {}

  // The clock at MS (a multiple of 50, so that it falls on a frame start).
  void At(int ms) { kuv::clock_begin_frame(static_cast<int64_t>(ms) * 3 / 50 + 1); }
};

}  // namespace graphics_test
