// The screen shake, the flash and the screen-wide raster effect: their starts, their per-frame
// updates, effect_stop and the reset's release.
#include "graphics/effect_state.h"

#include <algorithm>
#include <cstring>

#include "core/context.h"
#include "graphics/image.h"
#include "graphics/layer.h"
#include "graphics/raster.h"
#include "graphics/sprite_load.h"
#include "platform/effect.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/sprite.h"
#include "platform/time.h"
#include "script/interpreter.h"

namespace {

enum : uint32_t { kTargetWindow = 1, kTargetAllLayersAlike = 2 };
// The layer array must hold at least this many entries, as the loops index it without a further
// check.
constexpr int kShakenLayers = 64;

// Pins the script point for the effect of wait bit BIT (the bit only when the point was pinned).
void WaitFor(AdvContext* c, uint32_t bit) {
  // A bit in dwWaitBits stands for one pinned script point. Without the test for -1, EndWait would
  // later pop a point that was never pushed.
  if (AdvScriptPointPush(c) != -1) c->effect.dwWaitBits |= bit;
}

// Ends the wait of BIT when the script waits for it.
void EndWait(AdvContext* c, uint32_t bit) {
  // The test makes repeated calls harmless: the bit is cleared with the first pop, so one push is
  // never popped twice.
  if (!(c->effect.dwWaitBits & bit)) return;
  c->effect.dwWaitBits &= ~bit;
  AdvScriptPointPop(c);
}

// One offset in -(range / 2) .. range - range / 2 - 1, drawn in unsigned arithmetic.
int32_t Draw(uint32_t range) { return static_cast<int32_t>(KuvRandomEx() % range - (range >> 1)); }

struct Offsets {
  int32_t x, y;
};

// Mode 0 shakes vertically, 1 horizontally and 2 both ways; other modes give no offset. RANGE must
// be at least 1 because Draw divides by it, which ShakeRange ensures.
Offsets DrawPair(int32_t mode, uint32_t range) {
  switch (mode) {
    case 0: return {0, Draw(range)};
    case 1: return {Draw(range), 0};
    case 2: {
      const int32_t x = Draw(range);
      return {x, Draw(range)};
    }
    default: return {0, 0};
  }
}

void SetShake(AdvImage* image, Offsets o) {
  // A layer or the text window may have no image, and callers such as EndShake pass the pointer
  // unchecked.
  if (!image) return;
  image->frame.shakeX = o.x;
  image->frame.shakeY = o.y;
}

bool Shakes(const AdvLayer& layer) { return layer.lpImage && !(layer.dwFlags & ADV_LAYER_LOCKED); }

// The shake's range this frame; false when the shake has ended.
bool ShakeRange(AdvContext* c, uint32_t* range) {
  const auto& s = c->effect.shake;
  // The range is twice the amplitude: amplitude 8 gives 16, so offsets run from -8 to 7. Halfway
  // through a timed shake the range has shrunk to 8, for offsets from -4 to 3.
  int64_t r = int64_t{s.lAmplitude} * 2;
  // A duration of -1 means no end: the strength stays constant and skipping does not stop it.
  if (s.lDuration != -1) {
    const uint32_t duration = static_cast<uint32_t>(s.lDuration);
    // Also avoids the division by zero below; a stop with time 0 ends the shake here on the next
    // update.
    if (duration == 0) return false;
    const uint32_t t = std::min(KuvtimeGetTime() - s.dwStart, duration);
    r = static_cast<int64_t>((1.0f - static_cast<float>(t) / static_cast<float>(duration)) * static_cast<float>(r));
    if (r < 1) r = 1;
    if (t >= duration || isAdvSkipIs() != 0) return false;
  }
  *range = static_cast<uint32_t>(std::clamp<int64_t>(r, 1, UINT32_MAX));
  return true;
}

int EndShake(AdvContext* c) {
  // Locked layers are reset too, since a layer may have been locked after it was given an offset.
  for (int n = 0; n < kShakenLayers; ++n) SetShake(c->layers[n].lpImage, {0, 0});
  if (c->effect.shake.lTargets & kTargetWindow) SetShake(c->textWindow.lpFrame, {0, 0});
  EndWait(c, ADV_EFFECT_WAIT_SHAKE);
  // Comes last, because the targets are still needed to decide whether the text window has to be
  // reset.
  std::memset(&c->effect.shake, 0, sizeof c->effect.shake);
  return 1;
}

void ReleaseFlushSprite(AdvContext* c) {
  auto& f = c->effect.flush;
  if (f.hSprite) KuvSpriteRelease(KuvRenderGetActive(), f.hSprite);
  f.hSprite = 0;
}

}  // namespace

void AdvEffectShakeStart(AdvContext* c, int32_t mode, int32_t amplitude, int32_t time, int32_t targets) {
  auto& s = c->effect.shake;
  s.lMode = mode;
  s.lAmplitude = amplitude;
  s.lTime = time;
  s.lTargets = targets;
  // Only a timed shake is dropped when effects are disabled or skipping is on; an endless one
  // starts regardless. The four arguments are already stored at this point, but state and active
  // bit are left alone.
  if (time != -1 && (!KuvEffectEnableIs() || isAdvSkipIs() != 0)) {
    KuvDebugPrintf(KUV_LOG_TRACE, 0, "shake off");
    return;
  }
  s.dwStart = KuvtimeGetTime();
  // Kept apart from lTime: AdvEffectStop overwrites the duration with its fade time, while lTime
  // keeps the value the shake was started with.
  s.lDuration = time;
  s.lState = ADV_EFFECT_RUNNING;
  c->effect.dwActiveBits |= ADV_EFFECT_SHAKE;
  // An endless shake neither pins the script point nor yields, as it would have no end to wait
  // for.
  if (time != -1) {
    // A restart during a waited shake gives up the old pinned point first, so that only one is
    // held for this effect.
    if (c->effect.dwWaitBits & ADV_EFFECT_WAIT_SHAKE) AdvScriptPointPop(c);
    c->effect.dwWaitBits &= ~ADV_EFFECT_WAIT_SHAKE;
    WaitFor(c, ADV_EFFECT_WAIT_SHAKE);
    c->vm.yield = 1;
  }
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "shake %d, %d, %d, %d", mode, amplitude, time, targets);
}

int AdvEffectShakeUpdate(AdvContext* c) {
  uint32_t range = 1;
  if (!ShakeRange(c, &range)) return EndShake(c);
  const auto& s = c->effect.shake;
  if (s.lTargets & kTargetWindow) SetShake(c->textWindow.lpFrame, DrawPair(s.lMode, range));
  const bool alike = (s.lTargets & kTargetAllLayersAlike) != 0;
  // With the shared target bit all layers move by one pair of offsets, as a single picture would;
  // otherwise each layer draws its own. The text window has its own draw in either case.
  const Offsets shared = alike ? DrawPair(s.lMode, range) : Offsets{0, 0};
  for (int n = 0; n < kShakenLayers; ++n) {
    AdvLayer& layer = c->layers[n];
    if (Shakes(layer)) SetShake(layer.lpImage, alike ? shared : DrawPair(s.lMode, range));
  }
  return 0;
}

void AdvEffectFlushStart(AdvContext* c, int32_t red, int32_t green, int32_t blue, int32_t time) {
  // Each channel keeps its low 8 bits and alpha is full: 255, 128, 0 gives 0xFFFF8000, while 256
  // wraps to 0.
  const uint32_t colour = 0xFF000000u | (static_cast<uint32_t>(red) & 0xFF) << 16 |
                          (static_cast<uint32_t>(green) & 0xFF) << 8 | (static_cast<uint32_t>(blue) & 0xFF);
  // Set before the test below, so the script yields even when the flash is not shown.
  c->vm.yield = 1;
  if (!KuvEffectEnableIs() || isAdvSkipIs() != 0) {
    KuvDebugPrintf(KUV_LOG_TRACE, 0, "flush off");
    return;
  }
  auto& f = c->effect.flush;
  // A flash started over a running one replaces its sprite; without this the old handle would be
  // overwritten and lost.
  ReleaseFlushSprite(c);
  int32_t width = 0, height = 0;
  AdvScreenSize(&width, &height);
  f.hSprite = KuvSpriteCreate(KuvRenderGetActive(), width, height, 0);
  KuvSpriteViewCtrl(f.hSprite, 1);
  KuvSpritePaint(f.hSprite, nullptr, colour);
  f.lDuration = time;
  f.dwStart = KuvtimeGetTime();
  f.lState = ADV_EFFECT_RUNNING;
  if (c->effect.dwWaitBits & ADV_EFFECT_WAIT_FLUSH) AdvScriptPointPop(c);
  c->effect.dwWaitBits &= ~ADV_EFFECT_WAIT_FLUSH;
  c->effect.dwActiveBits |= ADV_EFFECT_FLUSH;
  WaitFor(c, ADV_EFFECT_WAIT_FLUSH);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "flush 0x%06X", colour);
}

int AdvEffectFlushUpdate(AdvContext* c) {
  auto& f = c->effect.flush;
  // The flash keeps its full colour until its time is up, then vanishes at once. The unsigned
  // difference also holds when the clock wraps.
  if (KuvtimeGetTime() - f.dwStart < static_cast<uint32_t>(f.lDuration)) return 0;
  ReleaseFlushSprite(c);
  // Zeroes only the flash record; the wait bit lies outside it, so EndWait can still find it.
  std::memset(&f, 0, sizeof f);
  EndWait(c, ADV_EFFECT_WAIT_FLUSH);
  return 1;
}

void AdvEffectRasterStart(AdvContext* c, int32_t layer, int32_t speed1, int32_t speed2, int32_t parameter) {
  auto& r = c->effect.raster;
  r.lState = ADV_EFFECT_RUNNING;
  r.lLayer = layer;
  r.lSpeed1 = speed1;
  r.lSpeed2 = speed2;
  r.lParam = parameter;
  c->effect.dwActiveBits |= ADV_EFFECT_RASTER;
  // The layer's priority: the screen from that layer back waves.
  const int32_t priority = AdvLayerPriority(c, layer);
  const KuvFxWave wave = AdvFxWaveOf(parameter, speed1, speed2);
  KuvSetFxEffect(&priority, KUV_FX_SCREEN, KUV_FX_START, parameter, &wave);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "raster %d, %d, %d, %d", layer, speed1, speed2, parameter);
}

int AdvEffectRasterUpdate(AdvContext* c) {
  // A running raster needs no work here. Once it is stopping, the effect is released only after
  // the render side reports state 0, and 1 tells the caller that it has ended.
  if (c->effect.raster.lState != ADV_EFFECT_FADING) return 0;
  if (KuvGetFxEffectState(nullptr, KUV_FX_ANY_OF_SCREEN) != 0) return 0;
  KuvReleaseFxEffect(nullptr, KUV_FX_ANY_OF_SCREEN);
  return 1;
}

// Only running effects move to fading, so a second stop during a fade does not restart it. The
// per-frame updates do the actual ending and releasing.
void AdvEffectStop(AdvContext* c, uint32_t mask, int32_t time) {
  AdvEffectState& e = c->effect;
  const uint32_t now = KuvtimeGetTime();
  if (mask & ADV_EFFECT_SHAKE) {
    EndWait(c, ADV_EFFECT_WAIT_FLUSH);  // the flash itself runs on until its time
    if (e.shake.lState == ADV_EFFECT_RUNNING) {
      e.shake.lState = ADV_EFFECT_FADING;
      // The shake now dies away from its full amplitude over the new time, even if a timed shake
      // had already weakened.
      e.shake.dwStart = now;
      e.shake.lDuration = time;
      // The script is let go as soon as the fade begins, not when the shake has come to rest.
      EndWait(c, ADV_EFFECT_WAIT_SHAKE);
    }
  }
  if ((mask & ADV_EFFECT_SNOW) && e.snow.lState == ADV_EFFECT_RUNNING) {
    e.snow.lState = ADV_EFFECT_FADING;
    e.snow.lFadeDuration = time;
    e.snow.dwFadeStart = now;
  }
  if ((mask & ADV_EFFECT_SAKURA) && e.sakura.lState == ADV_EFFECT_RUNNING) {
    e.sakura.lState = ADV_EFFECT_FADING;
    e.sakura.lFadeDuration = time;
    e.sakura.dwFadeStart = now;
  }
  if ((mask & ADV_EFFECT_RASTER) && e.raster.lState == ADV_EFFECT_RUNNING) {
    e.raster.lState = ADV_EFFECT_FADING;
    KuvSetFxEffect(&e.raster.lLayer, KUV_FX_SCREEN, KUV_FX_STOP, time, nullptr);
  }
}

void AdvEffectReleaseAll(AdvContext* c) {
  AdvEffectState& e = c->effect;
  if (e.dwActiveBits & ADV_EFFECT_SNOW) AdvEffectSnowRelease(c);
  if (e.dwActiveBits & ADV_EFFECT_SAKURA) AdvEffectSakuraRelease(c);
  if (e.dwActiveBits & ADV_EFFECT_RASTER) KuvReleaseFxEffect(nullptr, KUV_FX_ANY_OF_SCREEN);
  ReleaseFlushSprite(c);
  if (e.dwWaitBits) AdvScriptPointPop(c);
  // Comes last, since the active bits, wait bits and sprite handles read above would be gone
  // otherwise.
  std::memset(&e, 0, sizeof e);
}
