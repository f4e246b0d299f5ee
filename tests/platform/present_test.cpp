// A frame whose picture did not change is not presented: the count of presents over 120 frames.
#include <gtest/gtest.h>

#include <functional>

#include "kuv/core/platform_state.h"
#include "platform/platform_run.h"
#include "platform/sprite.h"
#include "platform/task.h"

namespace {

int g_frame = 0;
uint64_t g_presents = 0;
KuvHandle g_sprite = 0;
std::function<bool(int)> g_changes;  // whether frame N changes the picture

void step(void*) {
  ++g_frame;
  if (g_frame == 1) {
    g_sprite = KuvSpriteCreate(0, 40, 30, 10);
    KuvSpritePaint(g_sprite, nullptr, 0xFF336699u);
    KuvSpriteViewCtrl(g_sprite, 1);
  } else if (g_changes(g_frame)) {
    KuvSpriteSetPos(g_sprite, static_cast<float>(g_frame % 50), 0, 0);
  }
  g_presents = kuv::platform().presents;  // those of the frames before this one
}

int start() {
  g_frame = 0;
  g_presents = 0;
  int ok = 0;
  KuvTaskCreate(step, nullptr, 4, &ok, 1, 0, "present");
  return ok;
}

TEST(Presents, OnlyFramesThatChangedArePresented) {
  struct Case {
    const char* what;
    std::function<bool(int)> changes;
    uint64_t presents;  // over frames 1..120
  } cases[] = {
      {"idle: only the first frame", [](int) { return false; }, 1},
      {"two changes", [](int n) { return n == 30 || n == 90; }, 3},
      {"a change every frame", [](int) { return true; }, 120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_changes = c.changes;
    ASSERT_EQ(platform_test::run_headless({"--frames", "121"}, start), 1);
    EXPECT_EQ(g_frame, 121);
    EXPECT_EQ(g_presents, c.presents);
  }
}

}  // namespace
