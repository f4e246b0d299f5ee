// Platform functions: effect family (screen transitions and raster effects).
#pragma once
#include "platform/api.h"

// Raster effect targets (the id argument of the KuvSetFxEffect family).
enum : uint32_t {
  KUV_FX_SPRITE = 0,                 // target points to a sprite handle: that sprite's effect
  KUV_FX_SCREEN = 0x10000000,        // target points to a priority: the screen from there back
  KUV_FX_ANY_OF_SPRITE = 0x0FFFFFFF, // state/release: the effect of the sprite target points to
  KUV_FX_ANY_OF_SCREEN = 0x1FFFFFFF  // state/release: the screen-wide effect (target may be 0)
};
// KuvSetFxEffect modes; the wave's parameter block is KuvFxWave.
enum { KUV_FX_START = 1, KUV_FX_STOP = 2 };
struct KuvFxWave {
  int32_t amplitude;  // pixels of horizontal displacement at the crest (0..256)
  float speed;        // turns of the wave's phase per second
  float frequency;    // wave turns down the height of the target (sprite or screen)
};
// Effect states: 0 none (or ended), 1 running, 2 stopping.

#define KUV_EFFECT_FUNCTIONS(X)                                                                   \
  /* screen transitions: the last presented frame blends into the new ones over time ms;         \
     numbers as docs/platform.md lists them, an unknown one crossfades */                         \
  X(int32_t, KuvEffectEx, (int32_t number, int32_t time, int32_t parameter, int32_t reserved),    \
    (number, time, parameter, reserved))                                                          \
  X(int32_t, KuvEffectIs, (), ())                                                                \
  X(int32_t, KuvEffectEnable, (int32_t on), (on))                                                \
  X(int32_t, KuvEffectEnableIs, (), ())                                                          \
  /* raster effects: start (mode 1, parameter = amplitude, params -> KuvFxWave) or stop over      \
     parameter ms (mode 2, params ignored) */                                                     \
  X(int32_t, KuvSetFxEffect,                                                                     \
    (const void* target, uint32_t id, int32_t mode, int32_t parameter, const void* params),      \
    (target, id, mode, parameter, params))                                                        \
  X(int32_t, KuvGetFxEffectState, (const void* target, uint32_t id), (target, id))               \
  X(int32_t, KuvReleaseFxEffect, (const void* target, uint32_t id), (target, id))                \
  X(int32_t, KuvSpriteGetFxEffectState, (KuvHandle sprite), (sprite))

KUV_DECLARE(KUV_EFFECT_FUNCTIONS)
