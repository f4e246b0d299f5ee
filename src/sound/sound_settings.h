// The sound settings kept in system.dat: volumes, audible flags, BGM auto volume, voice cut,
// the per-character voice table and autopan. 2944 bytes in the file, right after the settings
// record; the file keeps BGV before voice in both the volume and the audible run.
#pragma once
#include <cstddef>
#include <cstdint>
#include "util/bytes.h"

// One per-character voice entry (64 characters and, last, everyone else).
struct AdvVoiceInfo {
  int32_t bSet;        // 0/1: the entry is in use
  int32_t bEnable;     // the character's voice plays
  int32_t lVolume;     // percent
  char szPrefix[32];   // voice-name prefix, NUL-terminated
};
static_assert(sizeof(AdvVoiceInfo) == 44);

enum { ADV_VOICE_INFO_COUNT = 65 };

// The seven volumes and audible flags, in the order the sound record keeps them.
enum AdvSoundVolume {
  ADV_VOLUME_MASTER = 0,
  ADV_VOLUME_BGM = 1,
  ADV_VOLUME_VOICE = 2,
  ADV_VOLUME_BGV = 3,
  ADV_VOLUME_SE0 = 4,
  ADV_VOLUME_SE1 = 5,
  ADV_VOLUME_SE2 = 6,
  ADV_VOLUME_COUNT = 7
};

// The persistent part of the sound record. Volumes are percent x 100 (0..10000); what reaches
// the platform is always volume x audible flag.
struct AdvSoundConfig {
  int32_t lVolume[ADV_VOLUME_COUNT];
  int32_t bAudible[ADV_VOLUME_COUNT];
  int32_t bBgmAutoVolume;   // BGM auto volume on
  int32_t lBgmAutoLevel;    // its level, percent x 100
  int32_t bBgmAutoAudible;
  int32_t bVoiceCut;        // message commands stop voices at the end of a message
  int32_t bVoiceInfoEnable; // per-character volumes on
  AdvVoiceInfo voiceInfo[ADV_VOICE_INFO_COUNT];
  int32_t bAutopan;
  int32_t lAutopanRange;    // pan at the screen edges, script value x 100
};
static_assert(sizeof(AdvSoundConfig) == 2944);

constexpr size_t kAdvSoundConfigFileSize = 2944;

// The platform sound types the script volumes go to.
enum {
  ADV_SOUND_TYPE_MOVIE = 0,
  ADV_SOUND_TYPE_VOICE = 1,
  ADV_SOUND_TYPE_BGV = 2,
  ADV_SOUND_TYPE_BGM = 3,
  ADV_SOUND_TYPE_SE1 = 4,
  ADV_SOUND_TYPE_SE0 = 5,
  ADV_SOUND_TYPE_SE2 = 6
};

// Writes the 2944-byte block in the file's order.
void AdvSoundConfigWrite(adv::ByteWriter& out, const AdvSoundConfig& config);

// Reads the block field by field in the file's order and applies it to the platform. A short
// block leaves the fields it does not reach as they were. Returns whether the whole block was
// there.
bool AdvSoundConfigRead(adv::ByteReader& in, AdvSoundConfig& config);

// Zeroes the record, sets the defaults (master, BGM, voice and SE volumes 5000, BGM auto level
// 5000, every audible flag 1; BGV volume and BGM auto audible stay 0) and applies them.
void AdvSoundConfigDefault(AdvSoundConfig& config);

// The defaults alone, without touching the platform.
void AdvSoundConfigSetDefaults(AdvSoundConfig& config);
