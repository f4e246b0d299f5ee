// The compositor's shared pieces: where a sprite lands on the screen, drawing it into a frame,
// and the screen state (the composed scene, the presented frame, transitions, raster effects).
#pragma once
#include <cstdint>
#include <vector>

#include "kuv/render/store.h"

namespace kuv::render {

struct Box {
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // x1, y1 exclusive
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  bool operator==(const Box&) const = default;
};
Box intersect(const Box& a, const Box& b);

// Where and how a sprite is drawn this frame.
struct Placement {
  bool visible = false;
  Box box;                  // screen pixels it may touch
  bool simple = false;      // unscaled, unrotated, plain alpha blend, no filter or wave
  int32_t x = 0, y = 0;     // screen position of the rectangle's top-left (simple path)
  int32_t left = 0, top = 0, rw = 0, rh = 0;  // source rectangle (may reach past the pixels)
  uint32_t colour = 0xFFFFFFFF;  // colour with the transition's opacity folded in
  int32_t mode = KUV_BLEND_ALPHA;
  uint32_t option = 0;
  bool exact = false;       // general path samples texels without filtering
  // Screen to rectangle-local coordinates: lx = a*sx + b*sy + c, ly = d*sx + e*sy + f.
  float a = 1, b = 0, c = 0, d = 0, e = 1, f = 0;
  float wave_amplitude = 0, wave_phase = 0, wave_frequency = 0;  // rows shift by the wave
};

Placement place_sprite(Sprite& s, uint32_t now);
// Draws the sprite into an opaque frame of width x height, touching only clip.
void draw_sprite(uint32_t* frame, int32_t width, int32_t height, const Box& clip, Sprite& s,
                 const Placement& p);
// Draws into a picture with its own alpha (target render lists): straight alpha over.
void draw_sprite_onto(uint32_t* pixels, int32_t width, int32_t height, Sprite& s, const Placement& p);

// Span blends over an opaque destination (SSE2 where it pays).
void blend_span(uint32_t* dst, const uint32_t* src, int32_t n);
void blend_span_colour(uint32_t* dst, const uint32_t* src, int32_t n, uint32_t colour);

// Layer transitions set the opacity (Sprite::fade) of their two sprites.
void transitions_update(uint32_t now);
// Cell animations step their sprites.
void animations_update(uint32_t now);
// The wave's displacement state of a sprite (0 amplitude: none); ends stopped waves.
float wave_amplitude(Wave& w, uint32_t now);
float wave_phase(const Wave& w, uint32_t now);

// Screen-wide raster effect: sprites with priority >= threshold are drawn, then shifted.
struct ScreenRaster {
  Wave wave;
  int32_t threshold = 0;
};
ScreenRaster& screen_raster();

// Screen transitions (KuvEffectEx).
struct ScreenEffect {
  bool enabled = true;
  bool running = false;
  int32_t number = 0;
  int32_t parameter = 0;
  uint32_t start = 0;
  uint32_t time = 0;
  std::vector<uint32_t> from;  // the frame presented when it began
};
ScreenEffect& screen_effect();
bool screen_effect_running(uint32_t now);
// Blends from -> to by progress 0..1 into out, as effect number says.
void blend_effect(const ScreenEffect& e, float progress, const uint32_t* to, uint32_t* out,
                  int32_t width, int32_t height);

// The last presented frame (thumbnails, back-buffer copies), width x height.
const uint32_t* presented_frame();  // 0 before the first frame
int32_t frame_width();
int32_t frame_height();

// What changed in the presented frame: VERSION counts presented frames that changed pixels, and
// tile_versions (columns x rows tiles of TILE pixels) holds the version of each tile's last change.
struct FrameChanges {
  uint64_t version;
  int32_t tile;
  int32_t columns, rows;
  const uint64_t* tile_versions;
};
FrameChanges presented_changes();

}  // namespace kuv::render
