// Cursor, touch-setting and debug-view calls (the touch device and the gestures are in
// kuv/input/touch.cpp). There is no debug view here: those calls keep their settings and report
// them back.
#include "kuv/core/backend.h"
#include "kuv/core/log.h"
#include "kuv/core/platform_state.h"
#include "kuv/input/input.h"
#include "platform/debug.h"
#include "platform/input.h"

extern "C" void KuvCursorSetPos(int x, int y) {
  if (kuv::backend())
    kuv::backend()->warp_mouse(x, y);
  else
    kuv::input_set_mouse(x, y);
}

extern "C" void KuvCursorSetAutoHideTime(int ms) {
  kuv::platform().cursor_hide_ms = ms;
  if (kuv::backend()) kuv::backend()->set_cursor_hide_time(ms);
}

extern "C" int KuvSetCursor(const char*, int kind, int, int) {
  // The system arrow is the pointer we always show; image cursors are not made.
  if (kind == 1) return 1;
  static bool logged = false;
  if (!logged) kuv::log_line(0, "not implemented: KuvSetCursor with an image");
  logged = true;
  return 0;
}

extern "C" void KuvTouchEnable(int enable) { kuv::platform().touch_enabled = enable != 0; }
extern "C" void KuvTouchMode(int mode) { kuv::platform().touch_mode = mode != 0; }
extern "C" int KuvIsTouchMode(void) { return kuv::platform().touch_mode ? 1 : 0; }

extern "C" int KuvDebugIs(void) { return 0; }
extern "C" void KuvDebugSetData(int, void*, int) {}
extern "C" void KuvDebugSetEBP(void*) {}
extern "C" void KuvDebugSetESP(void*) {}
extern "C" int KuvDebugWindowCreate(int, const char*, int) { return 0; }
extern "C" void KuvDebugWindowToggleControl(int) {}
extern "C" int KuvDebugWindowGetState(void) { return 0; }
extern "C" void KuvDebugWindowSetState(int) {}
