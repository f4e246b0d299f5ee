// What the start, window and input calls share: the parameters and the window-mode state.
#pragma once
#include <cstdint>

#include "platform/task.h"
#include "platform/window.h"

namespace kuv {

struct PlatformState {
  bool running = false;         // between a successful KuvInit and KuvUninit
  KuvInitParams params{};       // the parameters in force
  int frame_rate = 60;
  int64_t frame = 0;            // the frame being run (1 is the first)
  int window_mode = 0;          // 0 window, 1 full screen
  bool change_mode_disabled = false;  // KuvDisableChangeWindowMode
  bool change_mode_enabled = true;    // KuvWindowChangeEnable
  uint32_t change_mode_time = 0;
  int aspect_mode = 0;
  bool fixed_desktop = false;         // KuvSetDesktopRect
  int fixed_desktop_width = 0, fixed_desktop_height = 0;
  int pow = 0;
  int cursor_hide_ms = 0;
  bool touch_enabled = false, touch_mode = false;
  uint64_t presented_version = 0;  // the picture version the backend shows
  bool presented_once = false;
  uint64_t presents = 0;           // frames handed to the backend to show
};

PlatformState& platform();
// True when a display server is reachable.
bool display_available();
// The desktop rectangle, also before a window exists.
KuvWindowRect desktop_rect();

}  // namespace kuv
