// What an SDL window of ours is made of, released in the order SDL needs.
#pragma once
#include <SDL.h>

namespace kuv {

// Destroys the texture, the renderer and the window (each may be null) and clears the three.
inline void destroy_window_parts(SDL_Window*& window, SDL_Renderer*& renderer, SDL_Texture*& texture) {
  if (texture) SDL_DestroyTexture(texture);
  if (renderer) SDL_DestroyRenderer(renderer);
  if (window) SDL_DestroyWindow(window);
  texture = nullptr;
  renderer = nullptr;
  window = nullptr;
}

}  // namespace kuv
