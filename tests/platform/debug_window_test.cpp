// In a window (runs only where a display is): the debug panel as a window of its own, and a file
// dialog whose chooser cannot start.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "kuv/debug/debug_views.h"
#include "platform/debug.h"
#include "platform/file_dialog.h"
#include "platform/input.h"
#include "platform/platform_run.h"
#include "platform/task.h"
#include "platform/window.h"
#include "support/temp_folder.h"

namespace {

// Tries SDL window ids 1 to 31 and picks the window by its title, as the test holds no handle to
// the panel. A hidden window is still found, which the check at frame 7 needs. Null means there is
// no such window, so callers test for it.
SDL_Window* PanelWindow() {
  for (Uint32 id = 1; id < 32; ++id) {
    SDL_Window* w = SDL_GetWindowFromID(id);
    if (w && std::string(SDL_GetWindowTitle(w)) == "debug views") return w;
  }
  return nullptr;
}

// Builds a left-button event by hand and queues it as SDL would queue a real one. The windowID
// says which window was clicked, and x and y count from that window's corner.
void PushToWindow(SDL_Window* window, Uint32 type, int x, int y) {
  SDL_Event e{};
  e.type = type;
  e.button.windowID = SDL_GetWindowID(window);
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.button.x = x;
  e.button.y = y;
  SDL_PushEvent(&e);
}

void PushClose(SDL_Window* window) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = SDL_GetWindowID(window);
  e.window.event = SDL_WINDOWEVENT_CLOSE;
  SDL_PushEvent(&e);
}

// Filled by PanelStep during the run and checked by the test after it. state_after_close starts at
// -1, which is not a panel state the test expects, so a run that never reaches frame 7 fails.
struct PanelRun {
  int frames = 0;
  bool panel_seen = false, game_saw_click = false, panel_hidden = false;
  int state_after_close = -1;
  std::vector<std::string> dump_after_click;
} g_run;

// The view is given the address of g_word and reads through it later, so both the word and the
// table must outlive PanelStart.
int32_t g_values[2] = {5, 6};
void* g_word = g_values;

// Runs once a frame and acts at frames 3, 5 and 7. The frame between two actions gives the queued
// event time to be handled before its effect is read.
void PanelStep(void*) {
  ++g_run.frames;
  SDL_Window* panel = PanelWindow();
  // Looked at on every frame and never cleared, so a panel click that leaks to the game is caught
  // whenever it arrives.
  if (KuvInputGetKeyPush() & KUV_KEY_LBUTTON) g_run.game_saw_click = true;
  switch (g_run.frames) {
    case 3:
      g_run.panel_seen = panel != nullptr;
      // The second tab ("b" in the box font: 4 + 23 + 2 = 29 onward); the game gets none of it.
      if (panel) {
        PushToWindow(panel, SDL_MOUSEBUTTONDOWN, 35, 10);
        PushToWindow(panel, SDL_MOUSEBUTTONUP, 35, 10);
      }
      break;
    case 5:
      // View 12 began hidden, so its row of values is in this dump only if the click on its tab
      // has shown it.
      g_run.dump_after_click = kuv::debug_dump_lines();
      if (panel) PushClose(panel);
      break;
    case 7:
      g_run.state_after_close = KuvDebugWindowGetState();
      // The panel window must still exist here with its hidden flag set; a destroyed window would
      // leave the pointer null and the result false.
      g_run.panel_hidden = panel && (SDL_GetWindowFlags(panel) & SDL_WINDOW_HIDDEN);
      PushClose(static_cast<SDL_Window*>(KuvGetWindowHandle()));  // the game window ends the run
      break;
  }
}

int PanelStart() {
  KuvDebugWindowCreate(11, "a", 3);
  KuvDebugWindowCreate(12, "b", 3);
  KuvDebugWindowToggleControl(12);
  KuvDebugSetData(12, &g_word, 2);
  int ok = 0;
  KuvTaskCreate(PanelStep, nullptr, 4, &ok, 1, 0, "panel");
  return ok;
}

TEST(DebugWindow, PanelBesideTheGameWindow) {
  g_run = PanelRun();
  // The 40 frames are only an upper bound: if the close event did not end the run, it would stop
  // there and the count of 7 below would fail.
  if (!platform_test::run_in_window({"--debug", "--box-font", "--frames", "40"}, PanelStart))
    GTEST_SKIP() << "no display or no window";
  ASSERT_TRUE(g_run.panel_seen);
  EXPECT_FALSE(g_run.game_saw_click);
  const auto& dump = g_run.dump_after_click;
  EXPECT_NE(std::find(dump.begin(), dump.end(), "debug view 12 [0000] 5 6"), dump.end());
  EXPECT_EQ(g_run.state_after_close, 0);
  EXPECT_TRUE(g_run.panel_hidden);
  EXPECT_EQ(g_run.frames, 7);  // closing the game window ends the run, with the panel still there
}

// Starts at -1 so that the 0 expected for a cancelled dialog can only come from the call itself.
int32_t g_dialog_result = -1;
std::string g_dialog_chosen;

void DialogStep(void*) {
  KuvFileDialogFilter filter{"txt", "*.txt"};
  KuvFileDialogInfo info{};
  info.title = "Open";
  info.initial_folder = "";
  info.initial_file = "";
  info.filters = &filter;
  info.filter_count = 1;
  info.default_extension = "txt";
  // Filled beforehand, so the empty string the test expects proves that a cancelled dialog clears
  // the buffer.
  char chosen[520] = "stale";
  g_dialog_result = KuvFileDialogRun(&info, chosen, sizeof chosen);
  g_dialog_chosen = chosen;
  KuvEnd();
}

int DialogStart() {
  int ok = 0;
  KuvTaskCreate(DialogStep, nullptr, 4, &ok, 1, 0, "dialog");
  return ok;
}

// SDL has its window, but GTK is sent to a display server that is not there.
TEST(DebugWindow, FileDialogWhoseChooserCannotStartIsCancelled) {
  const advtest::TempFolder temp_log;
  const std::string log = temp_log / "log.txt";
  setenv("GDK_BACKEND", "wayland", 1);
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // Copied before the variable is changed, as setenv may invalidate what getenv returned.
  // Afterwards the pointer is only tested for null, which tells a variable that was unset from one
  // that was empty.
  const std::string saved_wayland = wayland ? wayland : "";
  setenv("WAYLAND_DISPLAY", "no-such-wayland-display", 1);
  const bool ran =
      platform_test::run_in_window({"--frames", "3", "--file", "/tmp/never.txt", "--log", log}, DialogStart);
  // The environment is put back before the skip and the checks, since GTEST_SKIP leaves the test
  // at once.
  unsetenv("GDK_BACKEND");
  if (wayland)
    setenv("WAYLAND_DISPLAY", saved_wayland.c_str(), 1);
  else
    unsetenv("WAYLAND_DISPLAY");
  if (!ran) GTEST_SKIP() << "no display or no window";
  EXPECT_EQ(g_dialog_result, 0);
  EXPECT_EQ(g_dialog_chosen, "");  // --file answers headless runs only
  const std::string text = platform_test::read_text(log);
  EXPECT_NE(text.find("file dialog: GTK cannot start"), std::string::npos) << text;
  EXPECT_NE(text.find("-> cancelled"), std::string::npos) << text;
}

}  // namespace
