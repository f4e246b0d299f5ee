// The sound record: SE channels, BGM slots, voice channels, background voices, the persistent
// settings and the voice_call hooks.
#pragma once
#include <cstdint>

#include "sound/sound_settings.h"

struct AdvContext;

enum {
  ADV_SE_CHANNELS = 16,
  ADV_BGM_SLOTS = 2,
  ADV_VOICE_CHANNELS = 9,
  ADV_BGV_SLOTS = 8,
  ADV_VOICE_CALLS = 16,
};

struct AdvSeChannel {
  uint32_t hSound;     // platform sound handle, 0 = free
  int32_t lFile;       // file operand
  int32_t bKeep;       // kept: not released when it stops
  int32_t lVolume;
  int32_t lLoop;
  int32_t lPan;
  int32_t lFrequency;
  int32_t lFade;
  char szFileName[32];
};

struct AdvBgmSlot {
  uint32_t hSound;
  int32_t lFile;
  int32_t lVolume;
  int32_t lFadeTarget;
  int32_t lFadeStep;
  int32_t lLoop;
  uint32_t dwFadeStart;
  uint32_t dwFadeTime;
  char szFileName[32];
};

struct AdvVoiceChannel {
  uint32_t hSound;
  int32_t lCharacter;
  int32_t lAutopanTarget;
  char szFileName[32];
};

struct AdvBgvSlot {
  uint32_t hSound;
  int32_t bEnable;
  int32_t bLoop;
  int32_t lDuckKey;
  int32_t bPaused;
  int32_t lVolume;
  char szFileName[32];
};

struct AdvVoiceCall {
  int32_t lCharacter;
  uint32_t dwLabel;
};

struct AdvSoundState {
  AdvSoundConfig config;  // the part stored in system.dat
  AdvSeChannel se[ADV_SE_CHANNELS];
  AdvBgmSlot bgm[ADV_BGM_SLOTS];
  AdvVoiceChannel voice[ADV_VOICE_CHANNELS];
  AdvBgvSlot bgv[ADV_BGV_SLOTS];
  AdvVoiceCall voiceCalls[ADV_VOICE_CALLS];
  int32_t bOptionalVoiceSet;    // the optional voice set is present
  int32_t lOptionalVoicePrefix; // length of its name prefix
};

// Frame steps 8 and 9.
void AdvSeUpdate(AdvContext* context);
void AdvBgmUpdate(AdvContext* context);
int AdvVoiceLoadPending(AdvContext* context);
void AdvVoiceUpdate(AdvContext* context);
// Reset and release.
void AdvSeReleaseAll(AdvContext* context);
void AdvBgmReleaseAll(AdvContext* context);
void AdvVoiceReleaseAll(AdvContext* context);
void AdvVoiceCallClear(AdvContext* context);
// At script load: the optional voice set probe and the background-voice slots.
void AdvOptionalVoiceSetProbe(AdvContext* context);
void AdvBgvInit(AdvContext* context);
