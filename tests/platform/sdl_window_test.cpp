// The window backend turns SDL events into the frame's words (on a virtual X screen).
#include <SDL.h>
#include <gtest/gtest.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/input.h"
#include "platform/platform_run.h"
#include "platform/task.h"
#include "platform/window.h"
#include "support/virtual_screen.h"

#if defined(__SANITIZE_ADDRESS__)
// D-Bus (which SDL starts) keeps an allocation of a thread of its own to the end of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
#endif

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

TEST(SdlWindow, EventsBecomeTheFrameWords) {
  // A virtual screen of the test's own; the environment is put back after the test.
  advtest::VirtualScreen screen;
  if (!screen.ok()) GTEST_SKIP() << screen.error();
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
  for (const auto& [name, value] : screen.window_environment()) {
    const char* old = std::getenv(name.c_str());
    saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    setenv(name.c_str(), value.c_str(), 1);
  }
  struct Restore {
    decltype(saved)& entries;
    ~Restore() {
      for (const auto& [name, value] : entries) value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
    }
  } restore{saved};
  g_seen.clear();
  ASSERT_EQ(platform_test::set_command_line({"--frames", "20"}), 0);
  KuvInitParams params;
  KuvDefaultCreate(&params);
  params.start = start;
#if defined(__SANITIZE_ADDRESS__)
  // What the display, GL and D-Bus libraries keep to the end of the process is not ours.
  __lsan_disable();
  struct LeakCheckBack {
    ~LeakCheckBack() { __lsan_enable(); }
  } leak_check_back;
#endif
  ASSERT_EQ(KuvInit(&params), 1);
  if (!KuvGetWindowHandle()) {
    KuvUninit();
    GTEST_SKIP() << "no window could be opened";
  }
  KuvRun();
  KuvUninit();
  ASSERT_EQ(g_seen.size(), 5u);
  EXPECT_EQ(g_seen[1].push, KUV_KEY_LBUTTON);  // frame 2: the click
  EXPECT_EQ(g_seen[1].x, 100);
  EXPECT_EQ(g_seen[1].y, 200);
  EXPECT_EQ(g_seen[2].pull, KUV_KEY_LBUTTON);  // frame 3: its release
  EXPECT_EQ(g_seen[3].push, KUV_KEY_CTRL);     // both Ctrl keys down, one up: still held
  EXPECT_EQ(g_seen[4].on, KUV_KEY_CTRL);
}

}  // namespace
