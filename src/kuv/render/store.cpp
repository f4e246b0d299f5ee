// The sprite store and its defaults.
#include "kuv/render/store.h"

#include <atomic>
#include <string>

#include "kuv/core/log.h"
#include "platform/sprite.h"
#include "platform/time.h"

namespace kuv::render {

namespace {
// Both counters are raised before use, so the first number given out is 1. The version counter is
// shared by all sprites, so no two changes get the same number; the store's lock guards both.
uint64_t g_next_order = 0;
uint64_t g_next_version = 0;
// Atomic because now_ms reads it without taking the store's lock.
std::atomic<uint32_t (*)()> g_clock{nullptr};
}  // namespace

int32_t g_screen_width = 1280;
int32_t g_screen_height = 720;

std::recursive_mutex& store_mutex() {
  // Recursive, so a thread that already holds the lock can call functions that take it again, such
  // as sprite_adopt.
  static std::recursive_mutex mutex;
  return mutex;
}

HandleTable<Sprite>& sprites() {
  static HandleTable<Sprite> table;
  return table;
}

Sprite* sprite_get(KuvHandle handle) { return sprites().get(handle); }

// Expects width and height to be set and the other words still zero. Position, rotation and the
// shown word stay 0, so a new sprite is hidden until it is shown.
static void set_defaults(Sprite& s, int32_t priority) {
  s.info[KUV_INFO_COLOR] = 0xFFFFFFFFu;
  set_info_int(s, KUV_INFO_WIDTH, s.width);
  set_info_int(s, KUV_INFO_HEIGHT, s.height);
  set_info_int(s, KUV_INFO_CELL_WIDTH, s.width);
  set_info_int(s, KUV_INFO_CELL_HEIGHT, s.height);
  set_info_int(s, KUV_INFO_PRIORITY, priority);
  set_info_float(s, KUV_INFO_SCALE_X, 1.0f);
  set_info_float(s, KUV_INFO_SCALE_Y, 1.0f);
  set_info_int(s, KUV_INFO_RENDER_MODE, KUV_BLEND_ALPHA);
  set_info_int(s, KUV_INFO_RECT_RIGHT, s.width);
  set_info_int(s, KUV_INFO_RECT_BOTTOM, s.height);
}

KuvHandle sprite_adopt(std::vector<uint32_t>&& pixels, int32_t width, int32_t height,
                       int32_t priority, bool info_only) {
  auto sprite = std::make_unique<Sprite>();
  sprite->width = width;
  sprite->height = height;
  sprite->pixels = std::move(pixels);
  if (info_only) sprite->pixels.clear();
  set_defaults(*sprite, priority);
  // The sprite is built before the lock is taken; only numbering and adding it need the lock. A
  // full table makes add return 0, and the sprite is then freed.
  StoreLock lock(store_mutex());
  sprite->order = ++g_next_order;
  sprite->version = ++g_next_version;
  return sprites().add(std::move(sprite));
}

KuvHandle sprite_create(int32_t width, int32_t height, int32_t priority, bool info_only) {
  if (width < 0 || height < 0) return 0;
  // Sizes come from scripts and files: a sprite larger than any picture the decoders take is
  // refused before its pixels are allocated.
  if (width > KUV_SPRITE_MAX_SIDE || height > KUV_SPRITE_MAX_SIDE || int64_t{width} * height > KUV_SPRITE_MAX_PIXELS) {
    // Both limits are needed: 16384 x 16384 passes the side limit but has 256 Mi pixels.
    log_line(0, "sprite: " + std::to_string(width) + " x " + std::to_string(height) +
                    " refused (a side above 16384 or more than 64 Mi pixels)");
    return 0;
  }
  std::vector<uint32_t> pixels;
  if (!info_only) pixels.assign(static_cast<size_t>(width) * height, 0);
  return sprite_adopt(std::move(pixels), width, height, priority, info_only);
}

void sprite_release(KuvHandle handle) {
  // Declared before the lock so that it is destroyed after it: the pixels are freed once this
  // function's lock is released.
  std::unique_ptr<Sprite> gone;
  StoreLock lock(store_mutex());
  gone = sprites().remove(handle);
}

void touch(Sprite& sprite, bool pixels_changed) {
  sprite.version = ++g_next_version;
  // Code that writes pixels must pass true, or sprite_is_opaque keeps answering from the old ones.
  if (pixels_changed) sprite.opaque = -1;
}

uint32_t* sprite_pixels(Sprite& sprite) {
  size_t n = static_cast<size_t>(sprite.width) * sprite.height;
  // Any size mismatch replaces the whole buffer with zeros, so pointers obtained earlier may then
  // dangle.
  if (sprite.pixels.size() != n) sprite.pixels.assign(n, 0);
  return sprite.pixels.data();
}

bool sprite_is_opaque(Sprite& sprite) {
  if (sprite.opaque < 0) {
    // A sprite without pixels counts as not opaque. The answer is cached, so the scan runs again
    // only after touch forgets it.
    bool all = !sprite.pixels.empty();
    for (uint32_t p : sprite.pixels) {
      if ((p >> 24) != 0xFF) {
        all = false;
        break;
      }
    }
    sprite.opaque = all ? 1 : 0;
  }
  return sprite.opaque == 1;
}

uint32_t now_ms() {
  // Loaded once into a local, so a clock reset by another thread cannot become null between the
  // test and the call.
  if (auto clock = g_clock.load()) return clock();
  return KuvtimeGetTime();
}

void set_clock_for_test(uint32_t (*clock)()) { g_clock = clock; }

int32_t screen_width() { return g_screen_width; }
int32_t screen_height() { return g_screen_height; }

}  // namespace kuv::render
