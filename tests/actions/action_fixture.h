// The action tests' fixture: a running screen, a virtual clock set by milliseconds, images with
// sprites on layers, and scripts that call the action commands.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "graphics/graphics_fixture.h"
#include "graphics/action.h"
#include "graphics/action_kinds.h"
#include "kuv/core/clock.h"
#include "platform/effect.h"
#include "script/command_table.h"
#include "script/dispatch.h"
#include "script/value_stack.h"

namespace actions_test {

class ActionTest : public graphics_test::ClockedGraphicsTest {
 protected:
  void ReleaseOwned() override { AdvActionRelease(ctx()); }

  // Calls command NAME as the interpreter does: the arguments pushed so that the first pop is
  // the first one, the result register V[200] set to RESULT_BEFORE first; returns V[200].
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

  // Layer N's image with a W x H sprite (colour white).
  AdvImage* LayerImage(int n, int w = 16, int h = 16) {
    AdvImage* image = AdvImageAlloc(ADV_IMAGE_KIND_LAYER, n);
    image->hSprite = KuvSpriteCreate(KuvRenderGetActive(), w, h, 0);
    ctx()->layers[n].lpImage = image;
    return image;
  }

  // One engine frame's action part at MS: the deltas start at zero, then the sets step.
  void Step(int ms) {
    At(ms);
    AdvImageClearDeltas(ctx());
    AdvActionUpdate(ctx());
  }

  AdvActionSet& Set(int n) { return ctx()->actions.sets[n]; }
};

}  // namespace actions_test
