// Cell animations: the visible cell of a sprite steps along its row every interval ms.
#include <algorithm>

#include "kuv/render/compose.h"

using namespace kuv::render;


namespace {

// Holds no current cell: step() works it out from the clock each time, so late or skipped updates
// cause no drift.
struct Animation {
  KuvHandle sprite = 0;
  bool loop = true;
  int32_t interval = 0;
  uint32_t start = 0;
};

HandleTable<Animation>& animations() {
  static HandleTable<Animation> table;
  return table;
}

void step(Animation& a, uint32_t now) {
  Sprite* s = sprite_get(a.sprite);
  // An animation whose sprite is gone stays in the table, idle, until released.
  if (!s) return;
  int32_t cell = info_int(*s, KUV_INFO_CELL_WIDTH);
  // At least one cell, so the modulo below never divides by zero.
  int32_t cells = cell > 0 ? std::max(1, s->width / cell) : 1;
  int32_t frame = 0;
  if (a.interval > 0) {
    // Unsigned subtraction keeps the elapsed time right when the clock wraps past zero.
    uint32_t k = (now - a.start) / static_cast<uint32_t>(a.interval);
    // With 4 cells and k = 5, a loop shows cell 1 and a single run stays on cell 3.
    frame = a.loop ? static_cast<int32_t>(k % static_cast<uint32_t>(cells))
                   : static_cast<int32_t>(std::min<uint32_t>(k, cells - 1));
  }
  if (info_int(*s, KUV_INFO_CELL_X) != frame) sprite_select_cell(*s, frame, info_int(*s, KUV_INFO_CELL_Y));
}

}  // namespace

namespace kuv::render {
void animations_update(uint32_t now) {
  animations().for_each([&](KuvHandle, Animation& a) { step(a, now); });
}
}  // namespace kuv::render

extern "C" {

KuvHandle KuvAnimation(KuvHandle sprite, int32_t loop, int32_t interval) {
  StoreLock lock(store_mutex());
  if (!sprite_get(sprite)) return 0;
  auto a = std::make_unique<Animation>();
  a->sprite = sprite;
  a->loop = loop != 0;
  a->interval = interval;
  a->start = now_ms();
  return animations().add(std::move(a));
}

int32_t KuvAnimationGetTime(KuvHandle animation) {
  StoreLock lock(store_mutex());
  Animation* a = animations().get(animation);
  return a ? a->interval : 0;
}

int32_t KuvAnimationSetTime(KuvHandle animation, int32_t interval) {
  StoreLock lock(store_mutex());
  Animation* a = animations().get(animation);
  if (!a) return 0;
  // The start is kept, so the cell can jump: 600 ms in, going from 100 to 200 turns k from 6 into
  // 3.
  a->interval = interval;
  return 1;
}

int32_t KuvAnimationReset(KuvHandle animation) {
  StoreLock lock(store_mutex());
  Animation* a = animations().get(animation);
  if (!a) return 0;
  a->start = now_ms();
  // Elapsed time is zero here, so cell 0 is selected without waiting for the next update.
  step(*a, a->start);
  return 1;
}

int32_t KuvAnimationRelease(KuvHandle animation) {
  StoreLock lock(store_mutex());
  return animations().remove(animation) ? 1 : 0;
}

}  // extern "C"
