// The window backend turns SDL events into the frame's words (runs only where a display is).
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "kuv/core/platform_state.h"
#include "platform/input.h"
#include "platform/sprite.h"
#include "platform/platform_run.h"
#include "platform/task.h"
#include "platform/window.h"

namespace {

struct Seen {
  uint32_t push, pull, on;
  int x, y;
};
std::vector<Seen> g_seen;
void* g_window = nullptr;

void push_mouse(Uint32 type, int x, int y) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(g_window));
    e.motion.x = x;
    e.motion.y = y;
  } else {
    e.button.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(g_window));
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
  }
  SDL_PushEvent(&e);
}

void push_key(Uint32 type, SDL_Keycode key) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = key;
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  SDL_PushEvent(&e);
}

void step(void*) {
  g_seen.push_back(Seen{KuvInputGetKeyPush(), KuvInputGetKeyPull(), KuvInputGetKeyOn(),
                        KuvInputGetMouseX(), KuvInputGetMouseY()});
  g_window = KuvGetWindowHandle();
  switch (g_seen.size()) {
    case 1:
      push_mouse(SDL_MOUSEMOTION, 100, 200);
      push_mouse(SDL_MOUSEBUTTONDOWN, 100, 200);
      push_mouse(SDL_MOUSEBUTTONUP, 100, 200);  // a quick click inside one frame
      break;
    case 3:
      push_key(SDL_KEYDOWN, SDLK_LCTRL);
      push_key(SDL_KEYDOWN, SDLK_RCTRL);
      push_key(SDL_KEYUP, SDLK_LCTRL);
      break;
    case 5: KuvEnd(); break;
  }
}

int start() {
  int ok = 0;
  KuvTaskCreate(step, nullptr, 4, &ok, 1, 0, "sdl");
  return ok;
}

// Runs the platform in a window for at most FRAMES frames with START; why not, when it cannot.
std::string run_in_window(const char* frames, KuvStartProc start_proc) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return "no display";
  if (platform_test::set_command_line({"--frames", frames}) != 0) return "bad options";
  KuvInitParams params;
  KuvDefaultCreate(&params);
  params.start = start_proc;
  if (KuvInit(&params) != 1) return "the platform did not start";
  if (!KuvGetWindowHandle()) {
    KuvUninit();
    return "no window could be opened";
  }
  KuvRun();
  KuvUninit();
  return "";
}

TEST(SdlWindow, EventsBecomeTheFrameWords) {
  g_seen.clear();
  const std::string why_not = run_in_window("20", start);
  if (!why_not.empty()) GTEST_SKIP() << why_not;
  ASSERT_EQ(g_seen.size(), 5u);
  EXPECT_EQ(g_seen[1].push, KUV_KEY_LBUTTON);  // frame 2: the click
  EXPECT_EQ(g_seen[1].x, 100);
  EXPECT_EQ(g_seen[1].y, 200);
  EXPECT_EQ(g_seen[2].pull, KUV_KEY_LBUTTON);  // frame 3: its release
  EXPECT_EQ(g_seen[3].push, KUV_KEY_CTRL);     // both Ctrl keys down, one up: still held
  EXPECT_EQ(g_seen[4].on, KUV_KEY_CTRL);
}

// An unchanged picture is not presented again, except after the window was exposed or resized.
uint64_t g_presents_before = 0, g_presents_after_idle = 0, g_presents_after_expose = 0;
int g_idle_frame = 0;

void idle_step(void*) {
  ++g_idle_frame;
  if (g_idle_frame == 1) {
    KuvHandle s = KuvSpriteCreate(0, 40, 30, 10);
    KuvSpritePaint(s, nullptr, 0xFF336699u);
    KuvSpriteViewCtrl(s, 1);
  }
  if (g_idle_frame == 5) g_presents_before = kuv::platform().presents;
  if (g_idle_frame == 65) {
    g_presents_after_idle = kuv::platform().presents;
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(KuvGetWindowHandle()));
    e.window.event = SDL_WINDOWEVENT_EXPOSED;
    SDL_PushEvent(&e);
  }
  if (g_idle_frame == 70) {
    g_presents_after_expose = kuv::platform().presents;
    KuvEnd();
  }
}

int idle_start() {
  int ok = 0;
  KuvTaskCreate(idle_step, nullptr, 4, &ok, 1, 0, "idle");
  return ok;
}

TEST(SdlWindow, AnUnchangedPictureIsPresentedAgainOnlyAfterAnExpose) {
  g_idle_frame = 0;
  const std::string why_not = run_in_window("100", idle_start);
  if (!why_not.empty()) GTEST_SKIP() << why_not;
  ASSERT_EQ(g_idle_frame, 70);
  EXPECT_EQ(g_presents_after_idle, g_presents_before);  // 60 idle frames: nothing presented
  EXPECT_GT(g_presents_after_expose, g_presents_after_idle);
}

}  // namespace

namespace {

// A step that keeps the frame thread, as a script that never yields does: it asks the platform
// until the run is to end. The window's close (its quit event) is seen from inside the step.
int g_asked = 0;
void stuck_step(void*) {
  while (!KuvEndRequested()) {
    if (++g_asked != 1000) continue;
    SDL_Event quit{};  // the window is closed while the step goes on
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
  }
}

int start_stuck() {
  int ok = 0;
  KuvTaskCreate(stuck_step, nullptr, 4, &ok, 1, 0, "stuck");
  return ok;
}

TEST(SdlWindow, AClosedWindowEndsAStepThatKeepsTheFrame) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no display";
  g_asked = 0;
  ASSERT_EQ(platform_test::set_command_line({"--frames", "1000000"}), 0);
  KuvInitParams params;
  KuvDefaultCreate(&params);
  params.start = start_stuck;
  ASSERT_EQ(KuvInit(&params), 1);
  if (!KuvGetWindowHandle()) {
    KuvUninit();
    GTEST_SKIP() << "no window could be opened";
  }
  KuvRun();  // returns: the step saw the close
  KuvUninit();
  EXPECT_GE(g_asked, 1000);
}

}  // namespace
