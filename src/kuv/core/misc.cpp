// Cursor (the arrow or a picture) and touch-setting calls (the touch device and the gestures are in
// kuv/input/touch.cpp; the debug family is in kuv/debug/debug_views.cpp).
#include <algorithm>
#include <string>

#include "kuv/core/backend.h"
#include "kuv/core/log.h"
#include "kuv/core/platform_state.h"
#include "kuv/input/input.h"
#include "kuv/render/codec.h"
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

namespace {

constexpr int kMaxCursorSide = 256;

}  // namespace

// Kind 1: the system arrow (whatever system cursor is named). Kind 0: a picture file, at most
// 256 pixels a side, with its hot spot kept inside it; a file that cannot be used changes nothing.
extern "C" int KuvSetCursor(const char* name, int kind, int hot_x, int hot_y) {
  if (kind == 1) {
    if (kuv::backend()) kuv::backend()->set_cursor_image(nullptr, 0, 0, 0, 0);
    return 1;
  }
  kuv::render::Image image;
  std::string error;
  if (!kuv::render::read_image_file(name, image, error)) {
    kuv::log_line(0, std::string("cursor load error [") + (name ? name : "") + "]: " + error);
    return 0;
  }
  if (image.width <= 0 || image.height <= 0 || image.width > kMaxCursorSide || image.height > kMaxCursorSide) {
    kuv::log_line(0, std::string("cursor load error [") + name + "]: not 1 to 256 pixels a side");
    return 0;
  }
  hot_x = std::clamp(hot_x, 0, image.width - 1);
  hot_y = std::clamp(hot_y, 0, image.height - 1);
  if (kuv::backend()) kuv::backend()->set_cursor_image(image.pixels.data(), image.width, image.height, hot_x, hot_y);
  return 1;
}

extern "C" void KuvTouchEnable(int enable) { kuv::platform().touch_enabled = enable != 0; }
extern "C" void KuvTouchMode(int mode) { kuv::platform().touch_mode = mode != 0; }
extern "C" int KuvIsTouchMode(void) { return kuv::platform().touch_mode ? 1 : 0; }
