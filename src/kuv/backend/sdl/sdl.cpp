// The window backend (SDL2): a window that shows the game screen scaled to fit, keeping its
// aspect, and the keyboard and mouse events in game-screen coordinates.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "kuv/backend/sdl/debug_window.h"
#include "kuv/backend/sdl/letterbox.h"
#include "kuv/backend/sdl/window_parts.h"
#include "kuv/core/backend.h"
#include "kuv/core/log.h"
#include "kuv/input/input.h"
#include "kuv/input/touch.h"
#include "platform/input.h"

namespace kuv {
namespace {

uint32_t key_bit(SDL_Keycode key) {
  switch (key) {
    case SDLK_ESCAPE: return KUV_KEY_ESCAPE;
    case SDLK_RETURN: case SDLK_KP_ENTER: return KUV_KEY_ENTER;
    case SDLK_SPACE: return KUV_KEY_SPACE;
    case SDLK_LCTRL: case SDLK_RCTRL: return KUV_KEY_CTRL;
    case SDLK_LSHIFT: case SDLK_RSHIFT: return KUV_KEY_SHIFT;
    case SDLK_LALT: case SDLK_RALT: return KUV_KEY_ALT;
    case SDLK_TAB: return KUV_KEY_TAB;
    case SDLK_UP: return KUV_KEY_UP;
    case SDLK_DOWN: return KUV_KEY_DOWN;
    case SDLK_LEFT: return KUV_KEY_LEFT;
    case SDLK_RIGHT: return KUV_KEY_RIGHT;
    case SDLK_PAGEUP: return KUV_KEY_PAGE_UP;
    case SDLK_PAGEDOWN: return KUV_KEY_PAGE_DOWN;
    case SDLK_BACKSPACE: return KUV_KEY_BACKSPACE;
    case SDLK_DELETE: return KUV_KEY_DELETE;
    default: break;
  }
  if (key >= SDLK_F1 && key <= SDLK_F12) return KUV_KEY_F1 << (key - SDLK_F1);
  return 0;
}

uint32_t button_bit(uint8_t button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return KUV_KEY_LBUTTON;
    case SDL_BUTTON_RIGHT: return KUV_KEY_RBUTTON;
    case SDL_BUTTON_MIDDLE: return KUV_KEY_MBUTTON;
    default: return 0;
  }
}

class SdlBackend : public Backend {
 public:
  ~SdlBackend() override { stop(); }

  bool start(const KuvInitParams& params) override {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      log_line(0, std::string("window: cannot start video: ") + SDL_GetError());
      return false;
    }
    video_ = true;
    game_w_ = params.render_width;
    game_h_ = params.render_height;
    const int w = params.window_width > 0 ? params.window_width : game_w_;
    const int h = params.window_height > 0 ? params.window_height : game_h_;
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (params.full_screen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    full_screen_ = params.full_screen != 0;
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    if (on_desktop(params.window_x, params.window_y, w, h)) {
      x = params.window_x;
      y = params.window_y;
    }
    window_ = SDL_CreateWindow("", x, y, w, h, flags);
    // Tear-free where the driver offers vertical sync; the frame timer paces the frames either way.
    if (window_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
    if (window_ && !renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
    SDL_RendererInfo info{};
    vsync_ = renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC);
    vsync_on_ = vsync_;
    if (renderer_) make_texture();
    if (!texture_) {
      log_line(0, std::string("window: cannot open the window: ") + SDL_GetError());
      stop();
      return false;
    }
    // The picture is scaled smoothly into a window of another size (a texture takes its scale
    // mode when it is made: a hint set afterwards would not reach it).
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeLinear);
    last_frame_ = std::chrono::steady_clock::now();
    last_motion_ms_ = SDL_GetTicks();
    touch_set_device(SDL_GetNumTouchDevices() > 0);
    debug_window_ = make_sdl_debug_window(window_);
    return true;
  }

  void stop() override {
    debug_window_.reset();
    if (cursor_) SDL_FreeCursor(cursor_);
    cursor_ = nullptr;
    destroy_window_parts(window_, renderer_, texture_);
    if (video_) {
      SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
      // The last user of SDL also lets it free what it keeps besides (its D-Bus link).
      if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    }
    video_ = false;
  }

  bool headless() const override { return false; }

  bool pump_events(int64_t) override {
    bool go_on = true;
    SDL_Event e;
    SDL_PumpEvents();
    while (next_event_of_frame(&e)) {
      if (debug_window_ && debug_window_->handle(e)) continue;
      switch (e.type) {
        case SDL_QUIT: go_on = false; break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: key_event(e.key); break;
        case SDL_MOUSEMOTION: mouse_to_game(e.motion.x, e.motion.y); motion(); break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
          mouse_to_game(e.button.x, e.button.y);
          InputEvent ev;
          ev.kind = e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::KeyDown : InputEvent::KeyUp;
          ev.bits = button_bit(e.button.button);
          if (ev.bits) input_post(ev);
          break;
        }
        case SDL_MOUSEWHEEL: {
          InputEvent ev;
          ev.kind = InputEvent::Wheel;
          // Scrolling toward the player (down) is positive.
          ev.wheel = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? e.wheel.y : -e.wheel.y;
          input_post(ev);
          break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: finger_event(e.tfinger); break;
        case SDL_TEXTINPUT: {
          InputEvent ev;
          ev.kind = InputEvent::Text;
          ev.text = e.text.text;
          input_post(ev);
          break;
        }
        case SDL_RENDER_DEVICE_RESET: lost_ = true; redraw_ = true; break;
        case SDL_RENDER_TARGETS_RESET: redraw_ = true; break;
        case SDL_WINDOWEVENT:
          if (shows_again(e.window.event)) redraw_ = true;
          if (e.window.event == SDL_WINDOWEVENT_LEAVE) {
            InputEvent ev;
            ev.kind = InputEvent::Leave;
            input_post(ev);
          } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            release_all_keys();
          } else if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
            go_on = false;  // no quit event comes while another window (the debug panel) is open
          }
          break;
        default: break;
      }
    }
    update_cursor();
    return go_on;
  }

  bool take_quit(int64_t) override {
    SDL_PumpEvents();
    SDL_Event e;
    return SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_QUIT, SDL_QUIT) > 0;
  }

  void present(const Framebuffer& frame) override {
    if (!renderer_) return;
    if (lost_) {
      make_texture();
      lost_ = false;
      uploaded_ = false;
    }
    const bool fits = frame.pixels && frame.width == game_w_ && frame.height == game_h_;
    if (fits && (!uploaded_ || frame.version != uploaded_version_)) {
      SDL_UpdateTexture(texture_, nullptr, frame.pixels, game_w_ * 4);
      uploaded_ = true;
      uploaded_version_ = frame.version;
    }
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    const SDL_Rect dst = picture_rect();
    if (frame.pixels) SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
    SDL_RenderPresent(renderer_);
  }

  bool take_redraw() override {
    const bool redraw = redraw_;
    redraw_ = false;
    return redraw;
  }

  void pace(int frame_rate) override {
    // The debug panel follows every frame, also one whose game picture was not presented.
    if (debug_window_) debug_window_->present();
    // Unlimited frames (skipping) do not wait for the display.
    if (vsync_ && vsync_on_ != (frame_rate > 0) && SDL_RenderSetVSync(renderer_, frame_rate > 0 ? 1 : 0) == 0)
      vsync_on_ = frame_rate > 0;
    const auto now = std::chrono::steady_clock::now();
    if (frame_rate > 0) {
      const auto period = std::chrono::microseconds(1000000 / frame_rate);
      const auto due = last_frame_ + period;
      if (now < due) std::this_thread::sleep_until(due);
      // After a long stall, start over from now rather than racing to catch up.
      last_frame_ = std::max(due, now - period);
    } else {
      last_frame_ = now;
    }
  }

  void set_title(const std::string& utf8) override {
    if (window_) SDL_SetWindowTitle(window_, utf8.c_str());
  }

  bool set_full_screen(bool on) override {
    if (!window_) return false;
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
      log_line(0, std::string("window: cannot change the window mode: ") + SDL_GetError());
      return false;
    }
    full_screen_ = on;
    redraw_ = true;
    return true;
  }

  void window_pos(int* x, int* y) override {
    *x = *y = 0;
    if (window_) SDL_GetWindowPosition(window_, x, y);
  }
  void window_size(int* width, int* height) override {
    *width = game_w_;
    *height = game_h_;
    if (window_) SDL_GetWindowSize(window_, width, height);
  }
  void set_window_size(int width, int height) override {
    if (window_ && width > 0 && height > 0) SDL_SetWindowSize(window_, width, height);
  }
  KuvWindowRect desktop() override {
    SDL_Rect r{0, 0, 1920, 1080};
    const int display = window_ ? std::max(0, SDL_GetWindowDisplayIndex(window_)) : 0;
    if (SDL_GetDisplayUsableBounds(display, &r) != 0) SDL_GetDisplayBounds(display, &r);
    return KuvWindowRect{r.x, r.y, r.x + r.w, r.y + r.h};
  }
  bool active() override {
    return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0;
  }
  void warp_mouse(int gx, int gy) override {
    if (!window_) return;
    const SDL_Rect r = picture_rect();
    int ww = 0, wh = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GetRendererOutputSize(renderer_, &dw, &dh);
    const double sx = dw ? double(ww) / dw : 1.0, sy = dh ? double(wh) / dh : 1.0;
    const int x = static_cast<int>((r.x + (gx + 0.5) * r.w / game_w_) * sx);
    const int y = static_cast<int>((r.y + (gy + 0.5) * r.h / game_h_) * sy);
    SDL_WarpMouseInWindow(window_, x, y);
    input_set_mouse(gx, gy);
  }
  void set_cursor_hide_time(int ms) override {
    hide_after_ms_ = ms > 0 ? static_cast<uint32_t>(ms) : 0;
    SDL_ShowCursor(SDL_ENABLE);
  }
  void set_cursor_image(const uint32_t* argb, int width, int height, int hot_x, int hot_y) override {
    SDL_Cursor* made = nullptr;
    if (argb) {
      SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(argb), width, height, 32,
                                                                width * 4, SDL_PIXELFORMAT_ARGB8888);
      if (surface) {
        made = SDL_CreateColorCursor(surface, hot_x, hot_y);
        SDL_FreeSurface(surface);
      }
      if (!made) log_line(0, std::string("window: cannot make the cursor: ") + SDL_GetError());
    }
    SDL_SetCursor(made ? made : SDL_GetDefaultCursor());
    if (cursor_) SDL_FreeCursor(cursor_);
    cursor_ = made;
  }
  void* native_window() override { return window_; }

 private:
  // Window events after which the picture must be shown again although it did not change.
  static bool shows_again(Uint8 event) {
    switch (event) {
      case SDL_WINDOWEVENT_SHOWN: case SDL_WINDOWEVENT_EXPOSED: case SDL_WINDOWEVENT_RESIZED:
      case SDL_WINDOWEVENT_SIZE_CHANGED: case SDL_WINDOWEVENT_MAXIMIZED: case SDL_WINDOWEVENT_RESTORED:
        return true;
      default: return false;
    }
  }

  void make_texture() {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, game_w_, game_h_);
  }

  // Takes the next event of this frame. Typed text and the keys pressed between it (Tab, Enter,
  // Backspace, ...) reach the frame as words and a text queue that lose their order, and a word
  // holds one press of a key: a frame takes text or such keys, not one after the other, and a key
  // or button once; the rest waits for the next frame.
  bool next_event_of_frame(SDL_Event* e) {
    if (SDL_PeepEvents(e, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) != 1) {
      took_text_ = false;
      took_presses_ = 0;
      return false;
    }
    const bool text = e->type == SDL_TEXTINPUT;
    const uint32_t press = e->type == SDL_KEYDOWN && !e->key.repeat ? key_bit(e->key.keysym.sym)
                           : e->type == SDL_MOUSEBUTTONDOWN        ? button_bit(e->button.button)
                                                                   : 0;
    if ((text && took_presses_) || (press && (took_text_ || (took_presses_ & press)))) {
      took_text_ = false;
      took_presses_ = 0;
      return false;
    }
    took_text_ = took_text_ || text;
    took_presses_ |= press;
    return SDL_PeepEvents(e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1;
  }

  // Whether a window at (x, y) of w x h lies whole on the primary display (a stored position of a
  // display that is gone is not used).
  static bool on_desktop(int x, int y, int w, int h) {
    SDL_Rect r;
    if (SDL_GetDisplayUsableBounds(0, &r) != 0) return false;
    return x >= r.x && y >= r.y && x + w <= r.x + r.w && y + h <= r.y + r.h;
  }

  // The part of the window's drawable that shows the game screen.
  SDL_Rect picture_rect() const {
    int dw = game_w_, dh = game_h_;
    if (renderer_) SDL_GetRendererOutputSize(renderer_, &dw, &dh);
    const PictureRect r = letterbox(game_w_, game_h_, dw, dh);
    return SDL_Rect{r.x, r.y, r.w, r.h};
  }

  // Window coordinates (points) to game-screen coordinates; -1, -1 outside the picture.
  void mouse_to_game(int wx, int wy) {
    int ww = 0, wh = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GetRendererOutputSize(renderer_, &dw, &dh);
    const double px = ww ? double(wx) * dw / ww : wx, py = wh ? double(wy) * dh / wh : wy;
    const SDL_Rect r = picture_rect();
    InputEvent ev;
    ev.kind = picture_to_game(PictureRect{r.x, r.y, r.w, r.h}, game_w_, game_h_, px, py, &ev.x, &ev.y)
                  ? InputEvent::Move
                  : InputEvent::Leave;
    input_post(ev);
  }

  // A finger in desktop pixels (SDL gives it as a fraction of the window).
  void finger_event(const SDL_TouchFingerEvent& f) {
    if (!window_ || f.touchId == SDL_MOUSE_TOUCHID) return;
    int wx = 0, wy = 0, ww = 0, wh = 0;
    SDL_GetWindowPosition(window_, &wx, &wy);
    SDL_GetWindowSize(window_, &ww, &wh);
    FingerEvent ev;
    ev.kind = f.type == SDL_FINGERDOWN ? FingerEvent::Down : f.type == SDL_FINGERUP ? FingerEvent::Up : FingerEvent::Move;
    ev.finger = static_cast<int64_t>(f.fingerId);
    ev.x = wx + static_cast<int>(f.x * ww);
    ev.y = wy + static_cast<int>(f.y * wh);
    ev.time_ms = f.timestamp;
    touch_post(ev);
  }

  void key_event(const SDL_KeyboardEvent& key) {
    if (key.repeat) return;  // repeats are made by the input words themselves
    const uint32_t bit = key_bit(key.keysym.sym);
    if (!bit) return;
    // Left and right Ctrl (Shift, Alt) share one bit: it is held while either is.
    int& count = held_count_[__builtin_ctz(bit)];
    InputEvent ev;
    ev.bits = bit;
    if (key.type == SDL_KEYDOWN) {
      if (count++ == 0) { ev.kind = InputEvent::KeyDown; input_post(ev); }
    } else if (count > 0 && --count == 0) {
      ev.kind = InputEvent::KeyUp;
      input_post(ev);
    }
  }

  void release_all_keys() {
    for (int i = 0; i < 32; ++i) {
      if (held_count_[i] == 0) continue;
      held_count_[i] = 0;
      InputEvent ev;
      ev.kind = InputEvent::KeyUp;
      ev.bits = 1u << i;
      input_post(ev);
    }
  }

  void motion() {
    last_motion_ms_ = SDL_GetTicks();
    if (cursor_hidden_) SDL_ShowCursor(SDL_ENABLE);
    cursor_hidden_ = false;
  }

  void update_cursor() {
    if (hide_after_ms_ == 0 || cursor_hidden_) return;
    if (SDL_GetTicks() - last_motion_ms_ >= hide_after_ms_) {
      SDL_ShowCursor(SDL_DISABLE);
      cursor_hidden_ = true;
    }
  }

  bool video_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int game_w_ = 0, game_h_ = 0;
  bool full_screen_ = false;
  int held_count_[32] = {};
  bool took_text_ = false;      // this frame's events so far: typed text,
  uint32_t took_presses_ = 0;   // and the keys and buttons pressed
  std::chrono::steady_clock::time_point last_frame_;
  SDL_Cursor* cursor_ = nullptr;  // the image cursor in use, null for the system arrow
  uint32_t hide_after_ms_ = 0;
  uint32_t last_motion_ms_ = 0;
  bool cursor_hidden_ = false;
  bool vsync_ = false;     // the renderer presents with vertical sync
  bool vsync_on_ = false;  // and it is switched on (off while frames are unlimited)
  bool redraw_ = true;     // show the picture again at the next frame
  bool lost_ = false;      // the renderer lost its textures
  bool uploaded_ = false;  // the texture holds the picture of uploaded_version_
  uint64_t uploaded_version_ = 0;
  std::unique_ptr<SdlDebugWindow> debug_window_;
};

}  // namespace

std::unique_ptr<Backend> make_sdl_backend() { return std::make_unique<SdlBackend>(); }

}  // namespace kuv
