// Screen effects (shake, flash, snow, petals, raster) and their state record.
#pragma once
#include <cstdint>

struct AdvContext;

enum {
  ADV_EFFECT_SHAKE = 1,
  ADV_EFFECT_FLUSH = 2,
  ADV_EFFECT_SNOW = 4,
  ADV_EFFECT_SAKURA = 8,
  ADV_EFFECT_RASTER = 0x10,
  ADV_SNOW_FLAKES = 255,
  ADV_SAKURA_PETALS = 127,
};

struct AdvSnowFlake {
  uint32_t hSprite;
  int32_t lStartX, lStartY, lEndX, lEndY;
  uint32_t dwStart, dwDuration;
  int32_t lPhase;
};

struct AdvSakuraPetal {
  uint32_t hSprite;
  int32_t lStartX, lStartY, lEndX, lEndY;
  uint32_t dwStart, dwDuration;
  int32_t lPhase;
  uint32_t dwFrameTimer, dwFrameInterval;
  uint16_t wFrame;
  uint16_t wFiller;
};

struct AdvEffectState {
  uint32_t dwWaitBits;     // 1 the script waits for the shake, 2 for the flash
  uint32_t dwActiveBits;   // ADV_EFFECT_*
  struct {
    int32_t lState, dwStart, lDuration, lMode, lAmplitude, lTime, lTargets;
  } shake;
  struct {
    uint32_t hSprite;
    int32_t lState, dwStart, lDuration;
  } flush;
  struct {
    AdvSnowFlake flakes[ADV_SNOW_FLAKES];
    int32_t lState, lUnused, dwFadeStart, lFadeDuration, lFile, lMode, lCount, lWind;
  } snow;
  struct {
    AdvSakuraPetal petals[ADV_SAKURA_PETALS];
    int32_t lState, dwFadeStart, lFadeDuration, lFile, lMode, lCount, lWind;
  } sakura;
  struct {
    int32_t lState, lLayer, lSpeed1, lSpeed2, lParam;
  } raster;
};

// Per-frame updaters of the script step; each returns 1 when its effect has ended.
int AdvEffectShakeUpdate(AdvContext* context);
int AdvEffectSnowUpdate(AdvContext* context);
int AdvEffectSakuraUpdate(AdvContext* context);
// Ends the flash when its time has passed (sprite released, record cleared, the waiting point
// popped); returns 1 when it ended this frame.
int AdvEffectFlushUpdate(AdvContext* context);
// Returns 1 when a stopping raster effect has finished and was released.
int AdvEffectRasterUpdate(AdvContext* context);
// The reset part: sprites and raster released, a waiting point popped, the state cleared.
void AdvEffectReleaseAll(AdvContext* context);
