// Where the game screen sits in a window of another size: scaled to fit, aspect kept, centred.
#pragma once

namespace kuv {

struct PictureRect {
  int x, y, w, h;
};

// The picture of a GAME_W x GAME_H screen inside a DRAW_W x DRAW_H drawable.
inline PictureRect letterbox(int game_w, int game_h, int draw_w, int draw_h) {
  if (game_w <= 0 || game_h <= 0 || draw_w <= 0 || draw_h <= 0) return PictureRect{0, 0, draw_w, draw_h};
  int w = draw_w;
  int h = static_cast<int>(static_cast<long long>(draw_w) * game_h / game_w);
  if (h > draw_h) {
    h = draw_h;
    w = static_cast<int>(static_cast<long long>(draw_h) * game_w / game_h);
  }
  return PictureRect{(draw_w - w) / 2, (draw_h - h) / 2, w, h};
}

// A drawable position to game-screen coordinates; false outside the picture.
inline bool picture_to_game(const PictureRect& r, int game_w, int game_h, double px, double py,
                            int* gx, int* gy) {
  if (r.w <= 0 || r.h <= 0 || px < r.x || py < r.y || px >= r.x + r.w || py >= r.y + r.h) return false;
  const int x = static_cast<int>((px - r.x) * game_w / r.w);
  const int y = static_cast<int>((py - r.y) * game_h / r.h);
  *gx = x < game_w - 1 ? x : game_w - 1;
  *gy = y < game_h - 1 ? y : game_h - 1;
  return true;
}

}  // namespace kuv
