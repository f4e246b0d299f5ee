// The sound record: SE channels, BGM slots, voice channels, background voices, the persistent
// settings, the voice_call hooks, the autopan table and the SE tables. The channel records keep
// the byte layout the snapshot stores.
#pragma once
#include <cstddef>
#include <cstdint>

#include "sound/sound_settings.h"

struct AdvContext;

enum {
  ADV_SE_CHANNELS = 16,
  ADV_BGM_SLOTS = 2,
  ADV_VOICE_CHANNELS = 9,     // 0..7 message voices and lists, 8 the script channel
  ADV_VOICE_LIST_CHANNELS = 8,
  ADV_BGV_SLOTS = 8,
  ADV_VOICE_CALLS = 8,
  ADV_VOICE_AUTOPANS = 16,
  ADV_SE_INFOS = 4,
  ADV_SE_GROUPS = 3,
  ADV_VOICE_INFO_OTHERS = 64, // the entry for every other character
  ADV_SOUND_NAME = 32,
};

// SE channel flags.
enum : uint32_t {
  ADV_SE_LOOP = 0x1,
  ADV_SE_WAIT = 0x2,
  ADV_SE_FADE = 0x4,
  ADV_SE_SKIP_PLAY = 0x8,
  ADV_SE_PAN = 0x20,
  ADV_SE_HELD = 0x20000000,
};

// BGM slot flags.
enum : uint32_t {
  ADV_BGM_LOOP = 0x1,
  ADV_BGM_FADE_IN = 0x4,
  ADV_BGM_USE_PARAMS = 0x10,
  ADV_BGM_PAUSED = 0x10000000,
  ADV_BGM_HELD = 0x20000000,
  ADV_BGM_FADING = 0x40020000,
};

// Voice play flags.
enum : uint32_t {
  ADV_VOICE_LOOP = 0x01,
  ADV_VOICE_WAIT = 0x02,
  ADV_VOICE_FADE = 0x04,
  ADV_VOICE_SKIP_PLAY = 0x08,
  ADV_VOICE_NO_CHARACTER_VOLUME = 0x40,
  ADV_VOICE_NO_AUTOPAN = 0x80,
  ADV_VOICE_NO_BGM_LOWERING = 0x100,
};

struct AdvSeChannel {
  uint32_t hSound;     // platform handle, 0 = empty
  int32_t lFile;       // file operand as the script gave it
  uint32_t dwFlags;
  int32_t lGroup;      // volume group 0..2
  int32_t reserved[3];
  int32_t lPan;
  char szName[ADV_SOUND_NAME];  // written only for a string-variable operand
};
static_assert(sizeof(AdvSeChannel) == 64);

struct AdvBgmSlot {
  uint32_t hSound;
  int32_t lFile;       // 0 = nothing playing
  uint32_t dwFlags;
  int32_t lUserVolume; // percent
  int32_t reserved[4];
  char szName[ADV_SOUND_NAME];  // written only for a string-variable operand
  int32_t params[4];   // use, p1, p2, p3
  int32_t lFadeDelta;
  uint32_t dwFadeTime;
  uint32_t dwFadeStart;
};
static_assert(sizeof(AdvBgmSlot) == 92);

// Where a voice channel's pan comes from.
struct AdvAutopanState {
  int32_t lTarget;
  int32_t lKind;
  int32_t lLastPan;
  int32_t lState;      // 2 bound to an autopan entry, 0 none
};

enum { ADV_AUTOPAN_BOUND = 2 };

struct AdvVoiceChannel {
  uint32_t hSound;
  int32_t reserved[3];
  char szName[ADV_SOUND_NAME];
  AdvAutopanState autopan;
};

struct AdvBgvSlot {
  uint32_t hSound;
  int32_t lFile;
  uint32_t dwFlags;    // 1 loop, 4 fade in
  int32_t reserved[9];
  int32_t bEnable;
  int32_t bPaused;
  int32_t bKeySet;
  char szKey[ADV_SOUND_NAME];
};
static_assert(sizeof(AdvBgvSlot) == 92);
enum { ADV_BGV_CLEARED_BYTES = 48 };  // handle .. reserved: what a stop or release clears

struct AdvVoiceCall {
  int32_t lState;       // 1 after the start label ran
  uint32_t dwStartLabel;  // Point.dat offset, 0 none
  uint32_t dwEndLabel;
  char szPrefix[ADV_SOUND_NAME];
};

struct AdvVoiceAutopan {
  int32_t lTarget;     // image pool index (kind 0) or position step
  int32_t lKind;
  char szPrefix[ADV_SOUND_NAME];
};
static_assert(sizeof(AdvVoiceAutopan) == 40);

struct AdvSeInfo {
  int32_t bSet;
  int32_t bEnable;
  int32_t lVolume;     // percent
  char szPrefix[ADV_SOUND_NAME];
};
static_assert(sizeof(AdvSeInfo) == 44);

enum : int32_t { ADV_SE_PARAM_VOLUME = 1, ADV_SE_PARAM_FREQUENCY = 2 };

struct AdvSeChannelParam {
  int32_t lFlags;
  int32_t lVolume;     // percent
  int32_t lFrequency;
};
static_assert(sizeof(AdvSeChannelParam) == 12);

struct AdvSoundState {
  uint32_t dwVoiceWaitMask;  // bit n: a script waits for voice channel n
  int32_t lSeWaitChannel;    // channel + 1, 0 none
  int32_t lPendingSePan;
  AdvSeChannel se[ADV_SE_CHANNELS];
  AdvBgmSlot bgm[ADV_BGM_SLOTS];
  AdvVoiceChannel voice[ADV_VOICE_CHANNELS];
  AdvBgvSlot bgv[ADV_BGV_SLOTS];
  AdvVoiceAutopan autopan[ADV_VOICE_AUTOPANS];
  AdvSoundConfig config;     // the part stored in system.dat
  AdvVoiceCall voiceCalls[ADV_VOICE_CALLS];
  AdvSeInfo seInfo[ADV_SE_INFOS];
  AdvSeChannelParam seParams[ADV_SE_CHANNELS];
  int32_t bOptionalVoiceSet;     // the optional voice set is present
  int32_t lOptionalVoicePrefix;  // length of its name prefix
};

// Frame steps 8 and 9: finished sounds released, BGM fades advanced, voice housekeeping.
void AdvSeUpdate(AdvContext* context);
void AdvBgmUpdate(AdvContext* context);
void AdvVoiceUpdate(AdvContext* context);
// A deferred voice load is in flight: the voice housekeeping waits.
int AdvVoiceLoadPending(AdvContext* context);
void AdvVoiceLoadPendingSet(int pending);

// Reset and release: every channel and slot emptied; the settings and SE tables stay.
void AdvSeReleaseAll(AdvContext* context);
void AdvBgmReleaseAll(AdvContext* context);
void AdvVoiceReleaseAll(AdvContext* context);
void AdvVoiceCallClear(AdvContext* context);
void AdvSoundReleaseAll(AdvContext* context);
// At script load: the optional voice set probe and the background-voice slots.
void AdvOptionalVoiceSetProbe(AdvContext* context);
void AdvBgvInit(AdvContext* context);

// Snapshot pieces. APPEND writes one piece unless it would pass the snapshot's end (then it logs
// "save buffer over" and writes nothing). The loads read from the snapshot's read position.
using AdvSnapshotAppend = void (*)(AdvContext* context, const void* data, size_t size);
