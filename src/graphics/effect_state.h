// Screen effects (shake, flash, snow, petals, raster) and their state record.
#pragma once
#include <cstdint>

#include "util/bytes.h"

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
// Wait bits: the script waits for the shake / for the flash.
enum { ADV_EFFECT_WAIT_SHAKE = 1, ADV_EFFECT_WAIT_FLUSH = 2 };
// Effect states: off, running, fading out (the screen raster: stopping).
enum { ADV_EFFECT_OFF = 0, ADV_EFFECT_RUNNING = 1, ADV_EFFECT_FADING = 2 };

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
    int32_t lState;
    uint32_t dwStart;
    int32_t lDuration, lMode, lAmplitude, lTime, lTargets;
  } shake;
  struct {
    uint32_t hSprite;
    int32_t lState;
    uint32_t dwStart;
    int32_t lDuration;
  } flush;
  struct {
    AdvSnowFlake flakes[ADV_SNOW_FLAKES];
    int32_t lState, lUnused;
    uint32_t dwFadeStart;
    int32_t lFadeDuration, lFile, lMode, lCount, lWind;
  } snow;
  struct {
    AdvSakuraPetal petals[ADV_SAKURA_PETALS];
    int32_t lState;
    uint32_t dwFadeStart;
    int32_t lFadeDuration, lFile, lMode, lCount, lWind;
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

// The commands' work, in their argument order (the snapshot reader restarts effects with them).
// Snow and petals give 0 when their picture cannot be made.
void AdvEffectShakeStart(AdvContext* context, int32_t mode, int32_t amplitude, int32_t time, int32_t targets);
int AdvEffectSnowStart(AdvContext* context, int32_t file, int32_t mode, int32_t wind, int32_t count);
int AdvEffectSakuraStart(AdvContext* context, int32_t file, int32_t mode, int32_t wind, int32_t count);
void AdvEffectRasterStart(AdvContext* context, int32_t layer, int32_t speed1, int32_t speed2, int32_t parameter);
void AdvEffectFlushStart(AdvContext* context, int32_t red, int32_t green, int32_t blue, int32_t time);
// effect_stop: fades out the effects of MASK over TIME ms.
void AdvEffectStop(AdvContext* context, uint32_t mask, int32_t time);
// Releases the particle sprites of the snow or petal block and clears the block.
void AdvEffectSnowRelease(AdvContext* context);
void AdvEffectSakuraRelease(AdvContext* context);

// The screen-effect block of a snapshot: appends it / checks one without applying anything /
// starts again the effects a checked one holds. A restored timed shake holds the script at
// RESUME_POINT, where the snapshot resumes.
void AdvEffectSave(AdvContext* context);
bool AdvEffectBlockCheck(AdvContext* context, adv::ByteReader& in);
bool AdvEffectRestore(AdvContext* context, adv::ByteReader& in, uint32_t resume_point);
