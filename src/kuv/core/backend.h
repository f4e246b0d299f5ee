// What the frame loop asks of a backend: the SDL window or the headless run.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "kuv/core/hooks.h"
#include "platform/task.h"
#include "platform/window.h"

namespace kuv {

class Backend {
 public:
  virtual ~Backend() = default;
  // Opens the window (or prepares the headless run) for the game screen of PARAMS.
  virtual bool start(const KuvInitParams& params) = 0;
  virtual void stop() = 0;
  virtual bool headless() const = 0;
  // Posts the events of frame FRAME to the input (kuv/input/input.h); returns false once the
  // player (or the input script) asked to quit.
  virtual bool pump_events(int64_t frame) = 0;
  // Takes a quit that is waiting (the window was closed; headless, the input's quit due by
  // FRAME) without taking any other event: a long run looks with it from inside a frame.
  virtual bool take_quit(int64_t frame) {
    (void)frame;
    return false;
  }
  // Shows the frame. The loop calls it only when the picture changed or take_redraw said so.
  virtual void present(const Framebuffer& frame) = 0;
  // True (once) when the window must be shown again although the picture did not change: it was
  // exposed, resized or switched to or from full screen.
  virtual bool take_redraw() { return false; }
  // Waits until the next frame is due (the window at 60 frames a second or unlimited).
  virtual void pace(int frame_rate) = 0;

  virtual void set_title(const std::string& utf8) = 0;
  virtual bool set_full_screen(bool full_screen) = 0;
  virtual void window_pos(int* x, int* y) = 0;
  virtual void window_size(int* width, int* height) = 0;
  virtual void set_window_size(int width, int height) = 0;
  virtual KuvWindowRect desktop() = 0;
  virtual bool active() = 0;
  virtual void warp_mouse(int game_x, int game_y) = 0;
  virtual void set_cursor_hide_time(int ms) = 0;
  // The pointer's picture: WIDTH x HEIGHT pixels 0xAARRGGBB with its hot spot; null: the arrow.
  virtual void set_cursor_image(const uint32_t* argb, int width, int height, int hot_x, int hot_y) = 0;
  virtual void* native_window() = 0;
};

std::unique_ptr<Backend> make_headless_backend();
// Null when no window can be opened.
std::unique_ptr<Backend> make_sdl_backend();

// The backend in force (null outside KuvInit .. KuvUninit).
Backend* backend();

// Writes 0xAARRGGBB pixels as a PNG with alpha; false (with a log line) on failure.
bool write_png(const std::string& path, const uint32_t* pixels, int width, int height);

}  // namespace kuv
