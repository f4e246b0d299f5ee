// The frame: every shown sprite composed into the screen, back to front. Only the parts of the
// screen where something changed are drawn again; the rest of the kept scene stays as it was.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "kuv/render/codec.h"

#include "kuv/core/hooks.h"
#include "kuv/render/compose.h"
#include "kuv/render/preload.h"
#include "kuv/render/workers.h"

namespace kuv::render {

extern int32_t g_screen_width;
extern int32_t g_screen_height;

namespace {

constexpr int32_t kTile = 64;
// Shared among the threads, a frame is drawn in bands of this many rows; a frame with fewer
// changed pixels than kShareArea is drawn by the frame thread alone.
constexpr int32_t kBand = 16;
constexpr int64_t kShareArea = 256 * 256;

struct Item {
  KuvHandle handle;
  Sprite* sprite;
  Placement place;
};

struct Drawn {
  Box box;
  uint64_t version;
};

struct Screen {
  std::vector<uint32_t> scene;   // the composed sprites, kept between frames
  std::vector<uint32_t> output;  // the scene with a screen transition blended in
  bool showing_output = false;  // the last frame presented was output, not scene
  std::unordered_map<KuvHandle, Drawn> drawn;
  bool all_dirty = true;
  std::vector<Item> items;
  std::vector<uint8_t> tiles;
  std::vector<uint64_t> tile_versions;  // per tile: the presented-frame version of its last change
};

// Counts presented frames that changed pixels; never reset, so a version seen before a restart
// of the renderer is never mistaken for a later one.
uint64_t g_frame_version = 0;

Screen& screen() {
  static Screen s;
  return s;
}

Box screen_box() { return {0, 0, g_screen_width, g_screen_height}; }

// Shown sprites with their placement, back (largest priority, earliest made) to front.
void collect(Screen& sc, uint32_t now) {
  sc.items.clear();
  sprites().for_each([&](KuvHandle h, Sprite& s) {
    Placement p = place_sprite(s, now);
    p.box = intersect(p.box, screen_box());
    if (!p.visible || p.box.empty()) return;
    // Known before the bands are drawn, so the threads only read the sprite.
    if (p.simple && p.colour == 0xFFFFFFFFu) sprite_is_opaque(s);
    sc.items.push_back({h, &s, p});
  });
  std::sort(sc.items.begin(), sc.items.end(), [](const Item& a, const Item& b) {
    int32_t pa = info_int(*a.sprite, KUV_INFO_PRIORITY), pb = info_int(*b.sprite, KUV_INFO_PRIORITY);
    if (pa != pb) return pa > pb;
    return a.sprite->order < b.sprite->order;
  });
}

void mark(Screen& sc, const Box& b) {
  Box c = intersect(b, screen_box());
  if (c.empty()) return;
  int32_t cols = (g_screen_width + kTile - 1) / kTile;
  for (int32_t ty = c.y0 / kTile; ty <= (c.y1 - 1) / kTile; ++ty)
    for (int32_t tx = c.x0 / kTile; tx <= (c.x1 - 1) / kTile; ++tx) sc.tiles[ty * cols + tx] = 1;
}

// Marks the tiles under everything that appeared, moved, changed or went away.
bool find_damage(Screen& sc) {
  int32_t cols = (g_screen_width + kTile - 1) / kTile, rows = (g_screen_height + kTile - 1) / kTile;
  sc.tiles.assign(static_cast<size_t>(cols) * rows, sc.all_dirty ? 1 : 0);
  bool any = sc.all_dirty;
  std::unordered_map<KuvHandle, Drawn> now;
  now.reserve(sc.items.size());
  for (const Item& it : sc.items) {
    bool moving = it.place.wave_amplitude != 0;
    now[it.handle] = {it.place.box, moving ? 0 : it.sprite->version};
    auto old = sc.drawn.find(it.handle);
    if (old != sc.drawn.end() && !moving && old->second.box == it.place.box &&
        old->second.version == it.sprite->version) {
      sc.drawn.erase(old);
      continue;
    }
    any = true;
    mark(sc, it.place.box);
    if (old != sc.drawn.end()) {
      mark(sc, old->second.box);
      sc.drawn.erase(old);
    }
  }
  for (auto& gone : sc.drawn) {
    any = true;
    mark(sc, gone.second.box);
  }
  sc.drawn = std::move(now);
  sc.all_dirty = false;
  return any;
}

// Dirty tiles as rectangles: the runs along each tile row. A band of one tile row is drawn
// whole before the next, so the part of the frame being drawn stays in the cache.
std::vector<Box> damage_rects(const Screen& sc) {
  int32_t cols = (g_screen_width + kTile - 1) / kTile, rows = (g_screen_height + kTile - 1) / kTile;
  std::vector<Box> rects;
  for (int32_t ty = 0; ty < rows; ++ty) {
    for (int32_t tx = 0; tx < cols;) {
      if (!sc.tiles[ty * cols + tx]) {
        ++tx;
        continue;
      }
      int32_t start = tx;
      while (tx < cols && sc.tiles[ty * cols + tx]) ++tx;
      rects.push_back({start * kTile, ty * kTile, std::min(tx * kTile, g_screen_width),
                       std::min((ty + 1) * kTile, g_screen_height)});
    }
  }
  return rects;
}

// The frontmost item that covers the whole area with opaque pixels drawn as they are: nothing
// behind it needs drawing.
size_t first_visible(const Screen& sc, const Box& area, size_t end) {
  for (size_t i = end; i-- > 0;) {
    const Item& it = sc.items[i];
    const Placement& p = it.place;
    if (!p.simple || p.colour != 0xFFFFFFFFu || it.sprite->locks) continue;
    Box pixels = intersect(p.box, {p.x - p.left, p.y - p.top, p.x - p.left + it.sprite->width,
                                   p.y - p.top + it.sprite->height});
    if (intersect(pixels, area) == area && sprite_is_opaque(*it.sprite)) return i;
  }
  return 0;
}

void draw_range(Screen& sc, const Box& area, size_t begin, size_t end) {
  size_t from = std::max(begin, first_visible(sc, area, end));
  if (from == begin && begin == 0) {
    for (int32_t y = area.y0; y < area.y1; ++y)
      std::fill_n(sc.scene.data() + static_cast<size_t>(y) * g_screen_width + area.x0, area.x1 - area.x0,
                  0xFF000000u);
  }
  for (size_t i = from; i < end; ++i) {
    const Item& it = sc.items[i];
    if (!intersect(it.place.box, area).empty())
      draw_sprite(sc.scene.data(), g_screen_width, g_screen_height, area, *it.sprite, it.place);
  }
}

// Shifts rows [y0, y1) of the scene by the screen wave (edges repeat the last pixel).
void wave_rows(Screen& sc, int32_t y0, int32_t y1, float amplitude, float phase, float frequency) {
  std::vector<uint32_t> row(g_screen_width);
  const float step = 2 * 3.14159265f * frequency / std::max(1, g_screen_height);
  for (int32_t y = y0; y < y1; ++y) {
    int32_t shift = static_cast<int32_t>(std::lround(amplitude * std::sin(phase + step * (y + 0.5f))));
    if (shift == 0) continue;
    uint32_t* line = sc.scene.data() + static_cast<size_t>(y) * g_screen_width;
    std::copy_n(line, g_screen_width, row.data());
    for (int32_t x = 0; x < g_screen_width; ++x)
      line[x] = row[std::clamp(x - shift, 0, g_screen_width - 1)];
  }
}

int64_t area_of(const std::vector<Box>& areas) {
  int64_t n = 0;
  for (const Box& b : areas) n += int64_t{b.x1 - b.x0} * (b.y1 - b.y0);
  return n;
}

// The areas cut into bands of at most kBand rows.
std::vector<Box> bands_of(const std::vector<Box>& areas) {
  std::vector<Box> bands;
  for (const Box& a : areas)
    for (int32_t y = a.y0; y < a.y1; y += kBand) bands.push_back({a.x0, y, a.x1, std::min(a.y1, y + kBand)});
  return bands;
}

// Draws items [begin, end) into the areas. Every pixel comes out the same however the areas are
// cut, so the threads share the bands of a large change and the frame thread draws a small one.
void draw_areas(Screen& sc, const std::vector<Box>& areas, size_t begin, size_t end) {
  if (workers_count() == 1 || area_of(areas) < kShareArea) {
    for (const Box& area : areas) draw_range(sc, area, begin, end);
    return;
  }
  const std::vector<Box> bands = bands_of(areas);
  workers_for(static_cast<int>(bands.size()), [&](int i) { draw_range(sc, bands[i], begin, end); });
}

void wave_screen(Screen& sc, float amplitude, float phase, float frequency) {
  if (workers_count() == 1) {
    wave_rows(sc, 0, g_screen_height, amplitude, phase, frequency);
    return;
  }
  workers_for((g_screen_height + kBand - 1) / kBand, [&](int i) {
    wave_rows(sc, i * kBand, std::min(g_screen_height, (i + 1) * kBand), amplitude, phase, frequency);
  });
}

int32_t tile_columns() { return (g_screen_width + kTile - 1) / kTile; }
int32_t tile_rows() { return (g_screen_height + kTile - 1) / kTile; }

// Stamps the tiles of the presented frame that this frame changed (all of them: every tile).
void record_changes(Screen& sc, bool all) {
  const size_t n = static_cast<size_t>(tile_columns()) * tile_rows();
  if (sc.tile_versions.size() != n) {
    sc.tile_versions.assign(n, 0);
    all = true;
  }
  const bool any = all || std::find(sc.tiles.begin(), sc.tiles.end(), 1) != sc.tiles.end();
  if (!any) return;
  ++g_frame_version;
  for (size_t i = 0; i < n; ++i)
    if (all || (i < sc.tiles.size() && sc.tiles[i])) sc.tile_versions[i] = g_frame_version;
}

void compose_scene(Screen& sc, uint32_t now) {
  collect(sc, now);
  ScreenRaster& raster = screen_raster();
  float amplitude = wave_amplitude(raster.wave, now);
  if (amplitude != 0) {
    // The wave moves the whole screen behind its threshold: draw all of it again.
    sc.all_dirty = true;
    find_damage(sc);
    sc.all_dirty = true;  // and again once the wave has gone
    size_t split = 0;
    while (split < sc.items.size() &&
           info_int(*sc.items[split].sprite, KUV_INFO_PRIORITY) >= raster.threshold)
      ++split;
    draw_areas(sc, {screen_box()}, 0, split);
    wave_screen(sc, amplitude, wave_phase(raster.wave, now), raster.wave.frequency);
    draw_areas(sc, {screen_box()}, split, sc.items.size());
    return;
  }
  if (!find_damage(sc)) return;
  draw_areas(sc, damage_rects(sc), 0, sc.items.size());
}

// The animations, then the transitions, move on to the frame's time, which is given; under the
// store lock.
uint32_t advance_to_now() {
  const uint32_t now = now_ms();
  animations_update(now);
  transitions_update(now);
  return now;
}

}  // namespace

const uint32_t* presented_frame() {
  Screen& sc = screen();
  const std::vector<uint32_t>& v = sc.showing_output ? sc.output : sc.scene;
  return v.empty() ? nullptr : v.data();
}

FrameChanges presented_changes() {
  Screen& sc = screen();
  if (sc.tile_versions.size() != static_cast<size_t>(tile_columns()) * tile_rows()) record_changes(sc, true);
  return {g_frame_version, kTile, tile_columns(), tile_rows(), sc.tile_versions.data()};
}
int32_t frame_width() { return g_screen_width; }
int32_t frame_height() { return g_screen_height; }

}  // namespace kuv::render

namespace kuv {

using namespace kuv::render;

void render_start(int width, int height) {
  StoreLock lock(store_mutex());
  Screen& sc = screen();
  g_screen_width = std::clamp(width, 1, kMaxSide);
  g_screen_height = std::clamp(height, 1, kMaxSide);
  size_t n = static_cast<size_t>(g_screen_width) * g_screen_height;
  sc.scene.assign(n, 0xFF000000u);
  sc.output.clear();
  sc.drawn.clear();
  sc.all_dirty = true;
  sc.showing_output = false;
  sc.tiles.clear();
  record_changes(sc, true);
  workers_start(workers_wanted());
}

Framebuffer render_compose() {
  StoreLock lock(store_mutex());
  Screen& sc = screen();
  size_t n = static_cast<size_t>(g_screen_width) * g_screen_height;
  if (sc.scene.size() != n) render_start(g_screen_width, g_screen_height);
  const uint32_t now = advance_to_now();
  compose_scene(sc, now);
  ScreenEffect& effect = screen_effect();
  if (screen_effect_running(now) && effect.from.size() == n) {
    float progress = static_cast<float>(now - effect.start) / effect.time;
    sc.output.resize(n);
    blend_effect(effect, progress, sc.scene.data(), sc.output.data(), g_screen_width, g_screen_height);
    sc.showing_output = true;
    record_changes(sc, true);
    return {sc.output.data(), g_screen_width, g_screen_height, g_frame_version};
  }
  effect.running = false;
  effect.from.clear();
  record_changes(sc, sc.showing_output);  // back from a transition's output: all of it changed
  sc.showing_output = false;
  return {sc.scene.data(), g_screen_width, g_screen_height, g_frame_version};
}

void render_advance() {
  StoreLock lock(store_mutex());
  advance_to_now();
}

void render_stop() {
  StoreLock lock(store_mutex());
  Screen& sc = screen();
  sc = Screen{};
  workers_stop();
  preload_stop();
  sprites().clear();
  screen_effect() = ScreenEffect{};
  screen_raster() = ScreenRaster{};
}

}  // namespace kuv
