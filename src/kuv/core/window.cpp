// The window family: title, window mode, sizes, positions and the desktop.
#include <SDL.h>

#include <cstdlib>

#include "kuv/core/backend.h"
#include "kuv/core/log.h"
#include "kuv/core/options.h"
#include "kuv/core/platform_state.h"
#include "kuv/input/input.h"
#include "platform/time.h"
#include "platform/window.h"

namespace kuv {

// A variable that is set but empty counts as no display. Only the environment is read, so a true
// result does not promise that a connection will succeed.
bool display_available() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

namespace {

// The edges are left, top, right, bottom; a width is right minus left, so this is 1920 x 1080.
constexpr KuvWindowRect kHeadlessDesktop{0, 0, 1920, 1080};

// Before the window opens, SDL is asked once for the primary display.
KuvWindowRect desktop_without_window() {
  if (options().headless || !display_available()) return kHeadlessDesktop;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return kHeadlessDesktop;
  SDL_Rect r;
  KuvWindowRect rect = kHeadlessDesktop;
  // The usable bounds leave out desktop bars, and the full bounds stand in when that query fails.
  // If both fail, rect keeps the headless size. SDL gives a position and a size, so x 1920 with w
  // 1280 becomes right edge 3200.
  if (SDL_GetDisplayUsableBounds(0, &r) == 0 || SDL_GetDisplayBounds(0, &r) == 0)
    rect = KuvWindowRect{r.x, r.y, r.x + r.w, r.y + r.h};
  // SDL counts the starts of a subsystem, so this undoes just the one above. SDL_Quit follows only
  // when no subsystem is left, because it would shut down the others too.
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
  return rect;
}

// Disabling wins over enabling. Both setters store their flag and then call this, so the order in
// which they are called does not matter.
void update_window_key() {
  const PlatformState& s = platform();
  input_set_window_key_enabled(s.change_mode_enabled && !s.change_mode_disabled);
}

}  // namespace

// A fixed desktop set by KuvSetDesktopRect goes before the backend's answer; SDL is asked directly
// only while there is no backend.
KuvWindowRect desktop_rect() {
  const PlatformState& s = platform();
  if (s.fixed_desktop) return KuvWindowRect{0, 0, s.fixed_desktop_width, s.fixed_desktop_height};
  return backend() ? backend()->desktop() : desktop_without_window();
}

}  // namespace kuv

extern "C" int IsActive(void) { return kuv::backend() && kuv::backend()->active() ? 1 : 0; }

extern "C" void KuvWindowSetTitle(const char* title) {
  if (title && kuv::backend()) kuv::backend()->set_title(kuv::cp932_to_utf8(title));
}

// Any nonzero mode asks for full screen. Gives 1 when the wanted mode is in effect, 0 when the
// change was refused or failed.
extern "C" int KuvWindowChangeMode(int mode) {
  kuv::PlatformState& s = kuv::platform();
  const int wanted = mode ? 1 : 0;
  // Tested before the comparison, so while changes are disabled even a request for the current
  // mode gives 0.
  if (s.change_mode_disabled) return 0;
  if (wanted == s.window_mode) return 1;
  // The mode and its time are stored only after the backend agreed, so a failed switch leaves both
  // as they were. Without a backend the mode is just recorded.
  if (kuv::backend() && !kuv::backend()->set_full_screen(wanted == 1)) return 0;
  s.window_mode = wanted;
  s.change_mode_time = KuvtimeGetTime();
  return 1;
}

extern "C" int KuvCheckWindowMode(void) { return kuv::platform().window_mode; }

extern "C" void KuvDisableChangeWindowMode(int disable) {
  kuv::platform().change_mode_disabled = disable != 0;
  kuv::update_window_key();
}

extern "C" void KuvWindowChangeEnable(int enable) {
  kuv::platform().change_mode_enabled = enable != 0;
  kuv::update_window_key();
}

extern "C" int KuvWindowChangeEnableIs(void) { return kuv::platform().change_mode_enabled ? 1 : 0; }

extern "C" int KuvGetChangeWindowModeTime(void) {
  return static_cast<int>(kuv::platform().change_mode_time);
}

extern "C" void KuvWindowGetPos(int* x, int* y) {
  int px = kuv::platform().params.window_x, py = kuv::platform().params.window_y;
  if (kuv::backend()) kuv::backend()->window_pos(&px, &py);
  if (x) *x = px;
  if (y) *y = py;
}

extern "C" void KuvGetWindowSize(int* width, int* height) {
  int w = kuv::platform().params.window_width, h = kuv::platform().params.window_height;
  if (kuv::backend()) kuv::backend()->window_size(&w, &h);
  if (width) *width = w;
  if (height) *height = h;
}

// A 640 wide window on a 1920 wide desktop gets x 640; one 2000 wide gets -40, as nothing is
// clamped to the desktop.
extern "C" void KuvWindowGetPosCenter(int width, int height, int* x, int* y) {
  const KuvWindowRect d = kuv::desktop_rect();
  if (x) *x = d.left + (d.right - d.left - width) / 2;
  if (y) *y = d.top + (d.bottom - d.top - height) / 2;
}

// The size is stored before the backend is told, so KuvGetWindowSize can report it without a
// window.
extern "C" void KuvChangeWindowSize(int width, int height) {
  if (width <= 0 || height <= 0) return;
  kuv::platform().params.window_width = width;
  kuv::platform().params.window_height = height;
  if (kuv::backend()) kuv::backend()->set_window_size(width, height);
}

extern "C" void KuvChangeAspectMode(int mode) { kuv::platform().aspect_mode = mode; }
extern "C" int KuvCheckAspectMode(void) { return kuv::platform().aspect_mode; }

extern "C" int KuvGetDesktopRect(KuvWindowRect* rect) {
  if (!rect) return 0;
  *rect = kuv::desktop_rect();
  return 1;
}

extern "C" void KuvSetDesktopRect(int enable, int width, int height) {
  kuv::PlatformState& s = kuv::platform();
  // A width or height of 0 or less turns the fixed desktop off even with enable set.
  s.fixed_desktop = enable != 0 && width > 0 && height > 0;
  s.fixed_desktop_width = width;
  s.fixed_desktop_height = height;
}

extern "C" void* KuvGetWindowHandle(void) {
  return kuv::backend() ? kuv::backend()->native_window() : nullptr;
}

extern "C" void* KuvGetInstanceHandle(void) { return kuv::platform().params.instance; }

extern "C" const void* KuvGetCore(void) {
  // No 3D device here: every value of the record is 0.
  static const uint32_t core[64] = {};
  return core;
}
