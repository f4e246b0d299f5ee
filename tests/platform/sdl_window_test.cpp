// The window backend turns SDL events into the frame's words and typed text (on a virtual X screen).
#include <SDL.h>
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "kuv/core/platform_state.h"
#include "platform/input.h"
#include "platform/platform_run.h"
#include "platform/sprite.h"
#include "platform/task.h"
#include "platform/text_input.h"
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

TEST(SdlWindow, EventsBecomeTheFrameWords) {
  g_seen.clear();
  if (!platform_test::run_in_window({"--frames", "20"}, platform_test::start_task<step>)) GTEST_SKIP() << "no window could be opened";
  ASSERT_EQ(g_seen.size(), 5u);
  EXPECT_EQ(g_seen[1].push, KUV_KEY_LBUTTON);  // frame 2: the click
  EXPECT_EQ(g_seen[1].x, 100);
  EXPECT_EQ(g_seen[1].y, 200);
  EXPECT_EQ(g_seen[2].pull, KUV_KEY_LBUTTON);  // frame 3: its release
  EXPECT_EQ(g_seen[3].push, KUV_KEY_CTRL);     // both Ctrl keys down, one up: still held
  EXPECT_EQ(g_seen[4].on, KUV_KEY_CTRL);
}

// Text typed and keys pressed within one frame (a fast typist, a slow frame) keep their order,
// and a key or button pressed twice counts twice.
struct Typed {
  const char* name;
  std::vector<std::pair<bool, std::string>> events;  // (true, a key's name) or (false, a text)
  std::string field;                                 // what the field holds then
};
const Typed kTyped[] = {
    {"Backspace between texts", {{false, "ab"}, {true, "Backspace"}, {false, "c"}}, "ac"},
    {"Backspace after texts", {{false, "a"}, {false, "bc"}, {true, "Backspace"}}, "ab"},
    {"Backspace twice, then text", {{false, "ab"}, {true, "Backspace"}, {true, "Backspace"}, {false, "xy"}}, "xy"},
};
constexpr int kFramesPerCase = 12;
KuvHandle g_field = 0;
std::vector<std::string> g_fields;
int g_typing_frame = 0;

void push_text(const std::string& text) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  SDL_strlcpy(e.text.text, text.c_str(), sizeof e.text.text);
  SDL_PushEvent(&e);
}

// Each case: its events pushed at once in one frame, the field read some frames later and emptied.
void typing_step(void*) {
  const int frame = g_typing_frame++;
  if (frame == 0) g_field = KuvTextFieldCreate(10, 10, 400, 40, 24, 0);
  const size_t index = static_cast<size_t>(frame / kFramesPerCase);
  if (index >= std::size(kTyped)) {
    KuvTextFieldRelease(g_field);
    KuvEnd();
    return;
  }
  if (frame % kFramesPerCase == 2) {
    for (const auto& [key, value] : kTyped[index].events) {
      if (!key) {
        push_text(value);
        continue;
      }
      push_key(SDL_KEYDOWN, SDL_GetKeyFromName(value.c_str()));
      push_key(SDL_KEYUP, SDL_GetKeyFromName(value.c_str()));
    }
  }
  if (frame % kFramesPerCase == kFramesPerCase - 1) {
    char text[64] = {};
    KuvTextFieldGetText(g_field, text, sizeof text);
    g_fields.push_back(text);
    KuvTextFieldSetText(g_field, "");
  }
}

TEST(SdlWindow, TextAndKeysOfOneFrameKeepTheirOrder) {
  g_fields.clear();
  g_typing_frame = 0;
  const std::string frames = std::to_string(kFramesPerCase * (std::size(kTyped) + 1));
  if (!platform_test::run_in_window({"--frames", frames}, platform_test::start_task<typing_step>))
    GTEST_SKIP() << "no window could be opened";
  ASSERT_EQ(g_fields.size(), std::size(kTyped));
  for (size_t i = 0; i < std::size(kTyped); ++i) EXPECT_EQ(g_fields[i], kTyped[i].field) << kTyped[i].name;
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

TEST(SdlWindow, AClosedWindowEndsAStepThatKeepsTheFrame) {
  g_asked = 0;
  // Returns: the step saw the close.
  if (!platform_test::run_in_window({"--frames", "1000000"}, platform_test::start_task<stuck_step>))
    GTEST_SKIP() << "no window could be opened";
  EXPECT_GE(g_asked, 1000);
}

}  // namespace

namespace {

// An unchanged picture is not presented again, except after the window was exposed.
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

TEST(SdlWindow, AnUnchangedPictureIsPresentedAgainOnlyAfterAnExpose) {
  g_idle_frame = 0;
  if (!platform_test::run_in_window({"--frames", "100"}, platform_test::start_task<idle_step>))
    GTEST_SKIP() << "no window could be opened";
  ASSERT_EQ(g_idle_frame, 70);
  EXPECT_EQ(g_presents_after_idle, g_presents_before);  // 60 idle frames: nothing presented
  EXPECT_GT(g_presents_after_expose, g_presents_after_idle);
}

}  // namespace
