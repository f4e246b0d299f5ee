/*
 * Shows the debug panel's picture in a window of its own beside the game, and passes clicks, wheel
 * turns and the close button back to the panel. present drives it: it opens the window once the
 * panel is wanted, shows or hides it as that changes, and draws the latest picture. handle picks
 * out the events of this window by its id. After a failed open, present does not try again.
 */
#include "kuv/backend/sdl/debug_window.h"

#include <algorithm>
#include <string>

#include "kuv/backend/sdl/window_parts.h"
#include "kuv/core/log.h"
#include "kuv/core/options.h"
#include "kuv/debug/debug_panel.h"
#include "kuv/debug/debug_views.h"

namespace kuv {
namespace {

// Panel lines scrolled for each wheel step.
constexpr int kWheelLines = 3;

// The window an event was sent to (0 for events of no window).
uint32_t event_window(const SDL_Event& e) {
  switch (e.type) {
    case SDL_WINDOWEVENT: return e.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP: return e.key.windowID;
    case SDL_TEXTEDITING: return e.edit.windowID;
    case SDL_TEXTINPUT: return e.text.windowID;
    case SDL_MOUSEMOTION: return e.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return e.button.windowID;
    case SDL_MOUSEWHEEL: return e.wheel.windowID;
    default: return 0;
  }
}

// Right of the game window when the display has room there, else left of it, else at the
// display's right edge.
void beside(SDL_Window* game, int* x, int* y) {
  *x = *y = SDL_WINDOWPOS_UNDEFINED;
  SDL_Rect bounds;
  // A display index of -1, SDL's error value, is raised to the first display. Without a game
  // window or usable bounds the system places the panel.
  if (!game || SDL_GetDisplayUsableBounds(std::max(0, SDL_GetWindowDisplayIndex(game)), &bounds) != 0) return;
  int gx = 0, gy = 0, gw = 0, gh = 0;
  SDL_GetWindowPosition(game, &gx, &gy);
  SDL_GetWindowSize(game, &gw, &gh);
  // The gap to the game window is 8 pixels. On a display smaller than the panel, the max calls
  // keep its left and top edges in view and keep clamp's upper bound from dropping below its lower
  // one.
  if (gx + gw + 8 + kDebugPanelWidth <= bounds.x + bounds.w)
    *x = gx + gw + 8;
  else if (gx - 8 - kDebugPanelWidth >= bounds.x)
    *x = gx - 8 - kDebugPanelWidth;
  else
    *x = std::max(bounds.x, bounds.x + bounds.w - kDebugPanelWidth);
  *y = std::clamp(gy, bounds.y, std::max(bounds.y, bounds.y + bounds.h - kDebugPanelHeight));
}

}  // namespace

SdlDebugWindow::~SdlDebugWindow() { close(); }

bool SdlDebugWindow::open() {
  int x = 0, y = 0;
  beside(game_, &x, &y);
  // Created hidden, in step with shown_ being false; present shows it.
  window_ = SDL_CreateWindow("debug views", x, y, kDebugPanelWidth, kDebugPanelHeight, SDL_WINDOW_HIDDEN);
  if (window_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_)
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kDebugPanelWidth,
                                 kDebugPanelHeight);
  // Each part is made only if the one before it was, so a missing texture stands for a failure of
  // any of the three.
  if (!texture_) {
    // The SDL error is read before close, whose own SDL calls could replace it.
    log_line(0, std::string("debug views: cannot open the panel window: ") + SDL_GetError());
    close();
    failed_ = true;
    return false;
  }
  id_ = SDL_GetWindowID(window_);
  debug_panel_attach(kDebugPanelWidth, kDebugPanelHeight);
  return true;
}

void SdlDebugWindow::close() {
  if (window_) debug_panel_detach();
  destroy_window_parts(window_, renderer_, texture_);
  id_ = 0;
  // A new texture holds nothing of the old picture, so the version starts over with it.
  version_ = 0;
  shown_ = false;
}

// True means the event was sent to this window, even if nothing was done with it, as for a key
// press.
bool SdlDebugWindow::handle(const SDL_Event& e) {
  if (!window_ || event_window(e) != id_) return false;
  if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) debug_panel_close();
  if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_LEFT) debug_panel_click(e.button.x, e.button.y);
  if (e.type == SDL_MOUSEWHEEL) {
    // A flipped wheel reports the opposite sign. One step up gives y = 1 and scrolls by -3.
    const int y = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
    debug_panel_scroll(-y * kWheelLines);  // the wheel up shows earlier lines
  }
  return true;
}

void SdlDebugWindow::present() {
  const bool wanted = debug_panel_wanted();
  // A window already open is kept when the panel is no longer wanted; it is just hidden below.
  if (wanted && !window_ && !failed_ && !open()) return;
  if (!window_) return;
  if (wanted != shown_) {
    if (wanted)
      SDL_ShowWindow(window_);
    else
      SDL_HideWindow(window_);
    shown_ = wanted;
  }
  if (!shown_) return;
  DebugPanelPicture picture;
  // The texture is updated only when a picture is handed over; otherwise the previous one is drawn
  // again.
  if (debug_panel_take(version_, &picture)) {
    SDL_UpdateTexture(texture_, nullptr, picture.pixels.data(), picture.width * 4);
    version_ = picture.version;
  }
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
}

// Null unless the debug option is on, so the caller has to allow for having no window.
std::unique_ptr<SdlDebugWindow> make_sdl_debug_window(SDL_Window* game) {
  if (!options().debug) return nullptr;
  return std::make_unique<SdlDebugWindow>(game);
}

}  // namespace kuv
