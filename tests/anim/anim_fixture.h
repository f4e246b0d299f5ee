// The animation tests' fixture: a running screen, a virtual clock set by milliseconds, ".ani"
// files in the game folder, layer images with sprites, and direct calls of commands.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <iterator>
#include <string>

#include "anim/ani_builder.h"
#include "graphics/anim.h"
#include "graphics/graphics_fixture.h"
#include "kuv/core/clock.h"
#include "platform/effect.h"
#include "script/command_table.h"
#include "script/dispatch.h"
#include "script/value_stack.h"

namespace anim_test {

class AnimTest : public graphics_test::ClockedGraphicsTest {
 protected:
  void ReleaseOwned() override { AdvAnimReleaseAll(ctx()); }
  // The animation part of an engine frame at MS: deltas cleared, then every player steps.
  void Frame(int ms) {
    At(ms);
    AdvImageClearDeltas(ctx());
    AdvAnimUpdateAll(ctx());
  }

  void Ani(const std::string& name, const advtest::AniProgram& program) {
    advtest::WriteBytes(game() / (name + ".ani"), program.bytes());
  }
  void AniBytes(const std::string& name, const std::vector<uint8_t>& bytes) {
    advtest::WriteBytes(game() / (name + ".ani"), bytes);
  }

  // Layer N's image with a W x H white sprite.
  AdvImage* LayerImage(int n, int w = 16, int h = 16) {
    AdvImage* image = AdvImageAlloc(ADV_IMAGE_KIND_LAYER, n);
    image->hSprite = KuvSpriteCreate(KuvRenderGetActive(), w, h, 0);
    ctx()->layers[n].lpImage = image;
    return image;
  }
  // Loads NAME for a new image of layer N and starts it: the image.
  AdvImage* Started(const std::string& name, int n = 0) {
    AdvImage* image = LayerImage(n);
    EXPECT_EQ(AdvAnimLoad(name.c_str(), image), 1) << name;
    AdvAnimStart(image->dwAnimeNo);
    return image;
  }

  // Calls command NAME as the interpreter does (first pop = first argument); the result is
  // V[200] (RESULT_BEFORE when the command sets none).
  int32_t Cmd(const char* name, std::initializer_list<int32_t> args, int32_t result_before = -777) {
    const AdvCommandInfo* info = AdvCommandFindByName(name);
    EXPECT_NE(info, nullptr) << name;
    if (!info) return 0;
    AdvCommandHandler handler = AdvCommandFind(info->code);
    EXPECT_NE(handler, nullptr) << name;
    if (!handler) return 0;
    AdvContext* c = ctx();
    c->stackDepth = 0;
    for (auto it = std::rbegin(args); it != std::rend(args); ++it) AdvStackPush(c, *it);
    c->resultRegister = 200;
    c->registers[200] = result_before;
    last_return_ = handler(c);
    return c->registers[200];
  }
  int last_return_ = 0;
};

}  // namespace anim_test
