#include "sound/sound_settings.h"

#include <cstring>

#include "platform/sound.h"

namespace {

// The file keeps the volumes (and the audible flags) in this order: master, BGM, BGV, voice,
// SE groups 0, 1, 2; the record keeps voice before BGV.
constexpr int kFileOrder[ADV_VOLUME_COUNT] = {ADV_VOLUME_MASTER, ADV_VOLUME_BGM, ADV_VOLUME_BGV,
                                              ADV_VOLUME_VOICE,  ADV_VOLUME_SE0, ADV_VOLUME_SE1,
                                              ADV_VOLUME_SE2};

constexpr size_t kPrefixBytes = sizeof(AdvVoiceInfo{}.szPrefix);

// What the platform receives for one type: the volume times its audible flag.
// The flag is a word of system.dat: any nonzero value counts as audible, so nothing can overflow.
int audible_volume(const AdvSoundConfig& c, int which) { return c.bAudible[which] ? c.lVolume[which] : 0; }

void set_primary_volume(int value) { KuvSoundSetPrimaryVolume(value); }
void set_type_volume(int type, int value) { KuvSoundSetVolume(value, type); }

void write_voice_info(adv::ByteWriter& out, const AdvVoiceInfo& info) {
  out.i32(info.bSet);
  out.i32(info.bEnable);
  out.i32(info.lVolume);
  out.text(info.szPrefix, kPrefixBytes);
}

bool read_voice_info(adv::ByteReader& in, AdvVoiceInfo& info) {
  if (!in.has(sizeof(AdvVoiceInfo))) return in.skip(sizeof(AdvVoiceInfo));
  in.get(info.bSet);
  in.get(info.bEnable);
  in.get(info.lVolume);
  // The prefix stays NUL-terminated even when the file fills all 32 bytes.
  return in.text(info.szPrefix, kPrefixBytes, kPrefixBytes);
}

// Sends the read settings to the platform, the saved BGV volume and mute included, so that every
// stored volume is in effect from the start.
void apply_read_settings(const AdvSoundConfig& c) {
  set_primary_volume(audible_volume(c, ADV_VOLUME_MASTER));
  set_type_volume(ADV_SOUND_TYPE_BGM, audible_volume(c, ADV_VOLUME_BGM));
  set_type_volume(ADV_SOUND_TYPE_VOICE, audible_volume(c, ADV_VOLUME_VOICE));
  set_type_volume(ADV_SOUND_TYPE_SE1, audible_volume(c, ADV_VOLUME_SE1));
  set_type_volume(ADV_SOUND_TYPE_SE2, audible_volume(c, ADV_VOLUME_SE2));
  set_type_volume(ADV_SOUND_TYPE_SE0, audible_volume(c, ADV_VOLUME_SE0));
  set_type_volume(ADV_SOUND_TYPE_BGV, audible_volume(c, ADV_VOLUME_BGV));
}

void apply_default_settings(const AdvSoundConfig& c) {
  set_primary_volume(c.lVolume[ADV_VOLUME_MASTER]);
  set_type_volume(ADV_SOUND_TYPE_VOICE, c.lVolume[ADV_VOLUME_VOICE]);
  set_type_volume(ADV_SOUND_TYPE_BGM, c.lVolume[ADV_VOLUME_BGM]);
  set_type_volume(ADV_SOUND_TYPE_SE0, c.lVolume[ADV_VOLUME_SE0]);
  set_type_volume(ADV_SOUND_TYPE_SE1, c.lVolume[ADV_VOLUME_SE1]);
  set_type_volume(ADV_SOUND_TYPE_SE2, c.lVolume[ADV_VOLUME_SE2]);
}

}  // namespace

void AdvSoundConfigWrite(adv::ByteWriter& out, const AdvSoundConfig& c) {
  for (int which : kFileOrder) out.i32(c.lVolume[which]);
  for (int which : kFileOrder) out.i32(c.bAudible[which]);
  out.i32(c.bBgmAutoVolume);
  out.i32(c.lBgmAutoLevel);
  out.i32(c.bBgmAutoAudible);
  out.i32(c.bVoiceCut);
  out.i32(c.bVoiceInfoEnable);
  for (const AdvVoiceInfo& info : c.voiceInfo) write_voice_info(out, info);
  out.i32(c.bAutopan);
  out.i32(c.lAutopanRange);
}

bool AdvSoundConfigRead(adv::ByteReader& in, AdvSoundConfig& c) {
  const size_t start = in.position();
  for (int which : kFileOrder) in.get(c.lVolume[which]);
  for (int which : kFileOrder) in.get(c.bAudible[which]);
  in.get(c.bBgmAutoVolume);
  in.get(c.lBgmAutoLevel);
  in.get(c.bBgmAutoAudible);
  in.get(c.bVoiceCut);
  in.get(c.bVoiceInfoEnable);
  for (AdvVoiceInfo& info : c.voiceInfo) read_voice_info(in, info);
  in.get(c.bAutopan);
  in.get(c.lAutopanRange);
  apply_read_settings(c);
  return in.ok() && in.position() - start == kAdvSoundConfigFileSize;
}

void AdvSoundConfigSetDefaults(AdvSoundConfig& c) {
  std::memset(&c, 0, sizeof c);
  for (int which : {ADV_VOLUME_MASTER, ADV_VOLUME_BGM, ADV_VOLUME_VOICE, ADV_VOLUME_SE0,
                    ADV_VOLUME_SE1, ADV_VOLUME_SE2})
    c.lVolume[which] = 5000;
  for (int32_t& audible : c.bAudible) audible = 1;
  c.lBgmAutoLevel = 5000;
}

void AdvSoundConfigDefault(AdvSoundConfig& c) {
  AdvSoundConfigSetDefaults(c);
  apply_default_settings(c);
}
