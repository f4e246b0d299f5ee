// The debug panel as a window of its own beside the game window (debug mode only).
#pragma once
#include <SDL.h>

#include <cstdint>
#include <memory>

namespace kuv {

class SdlDebugWindow {
 public:
  explicit SdlDebugWindow(SDL_Window* game) : game_(game) {}
  ~SdlDebugWindow();
  SdlDebugWindow(const SdlDebugWindow&) = delete;
  SdlDebugWindow& operator=(const SdlDebugWindow&) = delete;

  // True when the event belongs to the panel window (it is used up here).
  bool handle(const SDL_Event& event);
  // Opens, hides or refreshes the panel as the debug views ask; after the game's frame.
  void present();

 private:
  bool open();
  void close();

  SDL_Window* game_;  // the panel opens beside it
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  uint32_t id_ = 0;
  uint64_t version_ = 0;
  bool shown_ = false;
  bool failed_ = false;  // the window could not be made: not tried again
};

// The panel of the game window GAME in debug mode, else null.
std::unique_ptr<SdlDebugWindow> make_sdl_debug_window(SDL_Window* game);

}  // namespace kuv
