// The effect tests' fixture: a running 1280 x 720 screen, a virtual clock set by milliseconds,
// layer images, commands called as the interpreter calls them, and script steps.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <iterator>

#include "graphics/effect_state.h"
#include "graphics/graphics_fixture.h"
#include "graphics/raster.h"
#include "kuv/core/clock.h"
#include "kuv/render/compose.h"
#include "platform/effect.h"
#include "script/command_table.h"
#include "script/dispatch.h"
#include "script/interpreter.h"
#include "script/operands.h"
#include "script/script_load.h"
#include "script/value_stack.h"

namespace effects_test {

using advasm::imm;
using advasm::Program;
using advasm::reg;

class EffectTest : public graphics_test::GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    kuv::clock_start(true);
    kuv::random_seed(7);
    At(0);
    KuvEffectEnable(1);
  }
  void TearDown() override {
    if (machine_) {
      AdvEffectReleaseAll(ctx());
      AdvRasterReset(ctx());
    }
    KuvEffectEnable(1);
    GraphicsTest::TearDown();
  }

  // A program that ends at once, for tests that call the commands themselves.
  void StartIdle() {
    Program p;
    p.end();
    Start(p);
  }

  // The clock at MS (a multiple of 50, so that it falls on a frame start).
  void At(int ms) { kuv::clock_begin_frame(static_cast<int64_t>(ms) * 3 / 50 + 1); }

  // One script step at MS, after the frame has cleared the per-frame deltas.
  void Frame(int ms) {
    At(ms);
    AdvImageClearDeltas(ctx());
    AdvScriptFrame(ctx());
  }

  // Calls command NAME with ARGS pushed so that the first pop is the first one; the handler's
  // return value.
  int Cmd(const char* name, std::initializer_list<int32_t> args) {
    const AdvCommandInfo* info = AdvCommandFindByName(name);
    EXPECT_NE(info, nullptr) << name;
    AdvCommandHandler handler = info ? AdvCommandFind(info->code) : nullptr;
    EXPECT_NE(handler, nullptr) << name;
    if (!handler) return -1;
    AdvContext* c = ctx();
    c->stackDepth = 0;
    for (auto it = std::rbegin(args); it != std::rend(args); ++it) AdvStackPush(c, *it);
    c->vm.yield = 0;
    return handler(c);
  }

  // Layer N's image with a W x H sprite.
  AdvImage* LayerImage(int n, int w = 16, int h = 16) {
    AdvImage* image = AdvImageAlloc(ADV_IMAGE_KIND_LAYER, n);
    image->hSprite = KuvSpriteCreate(KuvRenderGetActive(), w, h, 0);
    ctx()->layers[n].lpImage = image;
    return image;
  }

  uint32_t Info(uint32_t sprite, int word) {
    uint32_t info[KUV_INFO_WORDS] = {};
    KuvSpriteGetInfo(sprite, info);
    return info[word];
  }
  bool Alive(uint32_t sprite) {
    uint32_t info[KUV_INFO_WORDS] = {};
    return sprite && KuvSpriteGetInfo(sprite, info) != 0;
  }

  // The platform's wave on SPRITE (null when the sprite is gone).
  const kuv::render::Wave* SpriteWave(uint32_t sprite) {
    kuv::render::Sprite* s = kuv::render::sprite_get(sprite);
    return s ? &s->wave : nullptr;
  }

  AdvEffectState& Effects() { return ctx()->effect; }
};

}  // namespace effects_test
