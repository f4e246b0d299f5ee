// Layer transitions: a new sprite fades in over an old one, which the transition owns and
// releases when the transition ends or is cancelled.
#include <algorithm>

#include "kuv/render/compose.h"

using namespace kuv::render;

namespace {

struct Transition {
  KuvHandle new_sprite = 0;
  KuvHandle old_sprite = 0;
  int32_t type = 0;
  uint32_t start = 0;
  uint32_t duration = 0;
  int32_t state = KUV_TRANSITION_NONE;
};

HandleTable<Transition>& transitions() {
  static HandleTable<Transition> table;
  return table;
}

void set_fade(KuvHandle handle, float opacity) {
  Sprite* s = sprite_get(handle);
  if (!s) return;
  int32_t fade = static_cast<int32_t>(std::clamp(opacity, 0.0f, 1.0f) * 256);
  if (s->fade == fade) return;
  s->fade = fade;
  touch(*s);
}

// Type 0 crossfades; type 1 fades the old sprite out, then the new one in.
void update(Transition& t, uint32_t now) {
  if (t.state != KUV_TRANSITION_RUNNING) return;
  int32_t elapsed = std::max(0, static_cast<int32_t>(now - t.start));
  float p = t.duration ? static_cast<float>(elapsed) / t.duration : 1.0f;
  if (p >= 1) {
    t.state = KUV_TRANSITION_DONE;
    set_fade(t.new_sprite, 1);
    set_fade(t.old_sprite, 0);
    return;
  }
  if (t.type == 1) {
    set_fade(t.old_sprite, 1 - 2 * p);
    set_fade(t.new_sprite, 2 * p - 1);
  } else {
    set_fade(t.old_sprite, 1 - p);
    set_fade(t.new_sprite, p);
  }
}

// Ends whatever the handle runs: the new sprite is drawn as it is, the old one released.
void finish(Transition& t) {
  set_fade(t.new_sprite, 1);
  if (Sprite* old = sprite_get(t.old_sprite); old && old->owned_by_transition) sprite_release(t.old_sprite);
  t = Transition{};
}

}  // namespace

namespace kuv::render {
void transitions_update(uint32_t now) {
  transitions().for_each([&](KuvHandle, Transition& t) { update(t, now); });
}
}  // namespace kuv::render

extern "C" {

KuvHandle KuvSpriteCreateTransitionHandle() {
  StoreLock lock(store_mutex());
  return transitions().add(std::make_unique<Transition>());
}

int32_t KuvSpriteSetTransition(KuvHandle, KuvHandle new_sprite, KuvHandle old_sprite, int32_t type,
                               uint32_t start_time, int32_t duration, KuvHandle transition) {
  StoreLock lock(store_mutex());
  Transition* t = transitions().get(transition);
  if (!t) return 0;
  finish(*t);
  t->new_sprite = new_sprite;
  t->old_sprite = old_sprite == new_sprite ? 0 : old_sprite;
  t->type = type;
  t->start = start_time;
  t->duration = static_cast<uint32_t>(std::max(duration, 0));
  t->state = KUV_TRANSITION_RUNNING;
  if (Sprite* old = sprite_get(t->old_sprite)) old->owned_by_transition = true;
  update(*t, now_ms());
  return 1;
}

int32_t KuvSpriteGetTransitionState(KuvHandle transition) {
  StoreLock lock(store_mutex());
  Transition* t = transitions().get(transition);
  if (!t) return 0;
  update(*t, now_ms());
  return t->state;
}

int32_t KuvSpriteCancelTransition(KuvHandle transition) {
  StoreLock lock(store_mutex());
  Transition* t = transitions().get(transition);
  if (!t) return 0;
  finish(*t);
  return 1;
}

int32_t KuvSpriteReleaseTransitionHandle(KuvHandle transition) {
  StoreLock lock(store_mutex());
  Transition* t = transitions().get(transition);
  if (!t) return 0;
  finish(*t);
  transitions().remove(transition);
  return 1;
}

}  // extern "C"
