// The sprite store: sprites, transitions and animations behind generation-checked handles, and the
// one lock that guards them (sprite calls come from the main thread and the work thread).
#pragma once
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/sprite.h"

namespace kuv::render {

// A table of objects named by 32-bit handles: low 20 bits the slot + 1, high 12 bits a generation
// that changes whenever the slot is reused, so a stale handle never reaches a newer object.
template <class T>
class HandleTable {
 public:
  static constexpr uint32_t kIndexBits = 20;
  static constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;

  KuvHandle add(std::unique_ptr<T> object) {
    uint32_t index;
    if (!free_.empty()) {
      index = free_.back();
      free_.pop_back();
    } else {
      if (slots_.size() >= kIndexMask) return 0;
      index = static_cast<uint32_t>(slots_.size());
      slots_.emplace_back();
    }
    Slot& slot = slots_[index];
    slot.generation = slot.generation % 4095 + 1;
    slot.object = std::move(object);
    return (slot.generation << kIndexBits) | (index + 1);
  }

  T* get(KuvHandle handle) const {
    const Slot* slot = find(handle);
    return slot ? slot->object.get() : nullptr;
  }

  std::unique_ptr<T> remove(KuvHandle handle) {
    Slot* slot = const_cast<Slot*>(find(handle));
    if (!slot) return nullptr;
    std::unique_ptr<T> object = std::move(slot->object);
    free_.push_back((handle & kIndexMask) - 1);
    return object;
  }

  template <class F>
  void for_each(F&& f) const {
    for (size_t i = 0; i < slots_.size(); ++i) {
      if (slots_[i].object)
        f((slots_[i].generation << kIndexBits) | static_cast<uint32_t>(i + 1), *slots_[i].object);
    }
  }

  // Drops every object; the generations stay, so handles of before never name a later object.
  void clear() {
    for (size_t i = 0; i < slots_.size(); ++i) {
      if (!slots_[i].object) continue;
      slots_[i].object.reset();
      free_.push_back(static_cast<uint32_t>(i));
    }
  }

 private:
  struct Slot {
    uint32_t generation = 0;
    std::unique_ptr<T> object;
  };

  const Slot* find(KuvHandle handle) const {
    uint32_t index = handle & kIndexMask;
    if (index == 0 || index > slots_.size()) return nullptr;
    const Slot& slot = slots_[index - 1];
    if (!slot.object || slot.generation != (handle >> kIndexBits)) return nullptr;
    return &slot;
  }

  std::vector<Slot> slots_;
  std::vector<uint32_t> free_;
};

// A running raster effect (the wave of KuvSetFxEffect).
struct Wave {
  int32_t state = 0;  // 0 none, 1 running, 2 stopping
  float amplitude = 0;
  float speed = 0;
  float frequency = 0;
  uint32_t start = 0;       // ms, phase origin
  uint32_t stop_start = 0;  // ms, when stopping began
  uint32_t stop_time = 0;   // ms the amplitude takes to reach 0
};

struct Sprite {
  uint32_t info[KUV_INFO_WORDS] = {};
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;  // width x height; empty for an info-only sprite
  uint64_t order = 0;            // creation sequence: the later one is drawn in front on ties
  uint64_t version = 0;          // changes whenever anything drawn changes
  int32_t locks = 0;
  int8_t opaque = -1;            // every alpha 255: -1 not known yet, 0 no, 1 yes
  Wave wave;
  bool owned_by_transition = false;
  int32_t fade = 256;            // opacity a layer transition draws it with, 0..256
};


// The store's lock; every function below expects it held.
std::recursive_mutex& store_mutex();
using StoreLock = std::lock_guard<std::recursive_mutex>;

HandleTable<Sprite>& sprites();
Sprite* sprite_get(KuvHandle handle);
// A new sprite of the size: pixels transparent (or none when info_only), state at its defaults.
KuvHandle sprite_create(int32_t width, int32_t height, int32_t priority, bool info_only);
// Adopts decoded pixels (width x height) as a new sprite.
KuvHandle sprite_adopt(std::vector<uint32_t>&& pixels, int32_t width, int32_t height,
                       int32_t priority, bool info_only);
void sprite_release(KuvHandle handle);
// Marks the sprite changed (it is redrawn); pixels_changed also forgets the opacity.
void touch(Sprite& sprite, bool pixels_changed = false);
// The pixel buffer, made (transparent) for an info-only sprite on first use.
uint32_t* sprite_pixels(Sprite& sprite);
bool sprite_is_opaque(Sprite& sprite);
// Shows cell (x, y) of the cell grid: the source rectangle becomes that cell.
void sprite_select_cell(Sprite& sprite, int32_t x, int32_t y);

inline float info_float(const Sprite& s, int word) {
  float f;
  std::memcpy(&f, &s.info[word], 4);
  return f;
}
inline void set_info_float(Sprite& s, int word, float f) { std::memcpy(&s.info[word], &f, 4); }
inline int32_t info_int(const Sprite& s, int word) { return static_cast<int32_t>(s.info[word]); }
inline void set_info_int(Sprite& s, int word, int32_t v) { s.info[word] = static_cast<uint32_t>(v); }

// Runs f(sprite) under the store lock for a live handle, else returns fail.
template <class R, class F>
R with_sprite(KuvHandle handle, R fail, F&& f) {
  StoreLock lock(store_mutex());
  Sprite* sprite = sprite_get(handle);
  if (!sprite) return fail;
  return f(*sprite);
}

// The clock of effects and animations (KuvtimeGetTime unless a test sets its own).
uint32_t now_ms();
void set_clock_for_test(uint32_t (*clock)());

// Screen size (render_start), 1280 x 720 before.
int32_t screen_width();
int32_t screen_height();

}  // namespace kuv::render
