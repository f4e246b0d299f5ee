// Playing voices: single files, ".mix" lists, per-character volumes and autopan.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "core/context.h"
#include "core/task_data.h"
#include "graphics/image.h"
#include "platform/file.h"
#include "platform/log.h"
#include "platform/sound.h"
#include "platform/sprite.h"
#include "sound/bgm.h"
#include "sound/sound_load.h"
#include "sound/voice.h"
#include "sound/voice_list.h"

namespace {

// Loads and starts voices. AdvVoicePlayFile bounds the name, honours skipping, then tries a ".mix"
// list before a single file; both paths load into channels of the sound state, dress them with
// character volume and autopan, and only then start them. The table lookups take the first
// matching prefix, so the order of entries matters. Autopan bound here is applied again later by
// the per-frame update. The probe at the end decides whether names with the optional prefix count
// as available.
constexpr const char kOptionalPrefix[] = "VO_KORVENDALE";
// The number of characters without the terminator, so strncmp tests a prefix and not the whole
// name. It must change together with the string.
constexpr size_t kOptionalPrefixLength = 13;

// A character voice: 4 characters or more, "vo" in any case, a third byte from '0' to 0x7F.
bool character_voice(const char* name) {
  if (strnlen(name, ADV_SOUND_NAME) < 4) return false;
  // Setting bit 0x20 folds ASCII case: 'V' (0x56) becomes 'v' (0x76). With the third-byte test
  // "VO_A" passes, since '_' is 0x5F, while "vo-1" fails, since '-' is 0x2D.
  if ((name[0] | 0x20) != 'v' || (name[1] | 0x20) != 'o') return false;
  const auto third = static_cast<unsigned char>(name[2]);
  return third >= '0' && third < 0x80;
}

// Zeroes the whole channel, so the name and the autopan binding go along with the handle.
void release(AdvVoiceChannel& ch) {
  KuvSoundRelease(ch.hSound);
  std::memset(&ch, 0, sizeof ch);
}

void start(KuvHandle h, uint32_t flags, int32_t fade) {
  const int32_t loop = static_cast<int32_t>(flags & ADV_VOICE_LOOP);
  if (flags & ADV_VOICE_FADE) KuvSoundPlayFade(h, loop, fade);
  else KuvSoundPlay(h, loop);
}

void log_failed(const char* name) {
  if (AdvVoiceCheckOn()) KuvDebugPrintf(KUV_LOG_ERROR, 0, "voice file read : %s", name);
}

int play_list(AdvContext* context, AdvVoiceList& list, uint32_t flags, int32_t fade) {
  AdvSoundState& s = context->sound;
  AdvVoiceCallEnd(context);
  // The loop below overwrites the handles, so the old sounds have to be released first. This
  // empties every message channel, even when the list is shorter.
  AdvVoiceReleaseMessageChannels(context);
  AdvBgvDuck(context, nullptr);
  // The record number is also the channel number. A list of 96 bytes fills channels 0 to 2: the
  // bytes read go 0, 32, 64, and at 96 more() ends the loop. An incomplete record leaves its
  // channel empty.
  for (int i = 0; list.more(i); ++i) {
    char name[ADV_SOUND_NAME];
    if (!list.next(name)) continue;
    AdvVoiceNameUpper(name);
    AdvVoiceChannel& ch = s.voice[i];
    ch.hSound = AdvSoundLoad(context, name, ADV_SOUND_TYPE_VOICE, 0.0f, nullptr);
    if (ch.hSound) AdvVoiceChannelDress(s, ch, name, flags);
    else log_failed(name);
    // The name is kept and the wait bit set even if the file failed to load. Such a bit does not
    // block, because AdvVoiceWaitUpdate clears it when the channel is not playing.
    AdvSoundNameCopy(ch.szName, name);
    if (flags & ADV_VOICE_WAIT) s.dwVoiceWaitMask |= 1u << i;
  }
  if (!(flags & ADV_VOICE_NO_BGM_LOWERING)) AdvBgmAutoVolume(s, true);
  // Starting is a second pass so that the voices begin together, without the loading time of later
  // files between them.
  for (int i = 0; i < ADV_VOICE_LIST_CHANNELS; ++i)
    if (s.voice[i].hSound) start(s.voice[i].hSound, flags, fade);
  return ADV_VOICE_PLAYED;
}

int play_single(AdvContext* context, int n, const char* name, uint32_t flags, int32_t fade) {
  AdvSoundState& s = context->sound;
  AdvVoiceChannel& ch = s.voice[n];
  release(ch);
  ch.hSound = AdvSoundLoad(context, name, ADV_SOUND_TYPE_VOICE, 0.0f, nullptr);
  if (!ch.hSound) {
    log_failed(name);
    return ADV_VOICE_NOT_PLAYED;
  }
  AdvSoundNameCopy(ch.szName, name);
  AdvVoiceChannelDress(s, ch, name, flags);
  // The last channel plays without lowering the BGM. Background voices are still ducked for it by
  // the call that follows.
  if (!(flags & ADV_VOICE_NO_BGM_LOWERING) && n != ADV_VOICE_CHANNELS - 1) AdvBgmAutoVolume(s, true);
  AdvBgvDuck(context, name);
  if (flags & ADV_VOICE_WAIT) s.dwVoiceWaitMask |= 1u << n;
  start(ch.hSound, flags, fade);
  return ADV_VOICE_PLAYED;
}

}  // namespace

// Per-character volume and autopan of a freshly loaded channel.
void AdvVoiceChannelDress(AdvSoundState& s, AdvVoiceChannel& ch, const char* name, uint32_t flags) {
  if (!(flags & ADV_VOICE_NO_CHARACTER_VOLUME)) AdvVoiceCharacterVolume(s, ch.hSound, name);
  // AdvVoiceAutopanFind fills ch.autopan as a side effect, and AdvVoiceUpdate uses that binding on
  // later frames. Applying it here as well sets the pan before the first sound is heard.
  if (!(flags & ADV_VOICE_NO_AUTOPAN) && s.config.bAutopan && AdvVoiceAutopanFind(s, name, ch.autopan))
    AdvVoiceAutopanApply(s, ch.hSound, ch.autopan);
}

int32_t AdvVoiceCheckOn() {
  AdvTaskData* data = AdvTaskDataGet();
  return data ? data->AdvVoiceCheckFlag : 0;
}

// The comparison is case-sensitive. Without the set, "VO_KORVENDALE0042" counts as missing and
// "vo_korvendale0042" does not.
bool AdvVoiceOptionalMissing(const AdvSoundState& s, const char* name) {
  return !s.bOptionalVoiceSet && std::strncmp(name, kOptionalPrefix, kOptionalPrefixLength) == 0;
}

int AdvVoicePlayFile(AdvContext* context, int n, const char* name, int play_flags, int fade,
                     int skip_check) {
  const auto flags = static_cast<uint32_t>(play_flags);
  AdvSoundState& s = context->sound;
  // Cleared before the arguments are checked, so even a call that plays nothing ends the wait of
  // an earlier voice.
  s.dwVoiceWaitMask = 0;
  if (!name || !name[0] || n < 0 || n >= ADV_VOICE_CHANNELS) return ADV_VOICE_NOT_PLAYED;
  char bounded[ADV_SOUND_NAME];
  AdvSoundNameCopy(bounded, name);
  // A skipped voice reports ADV_VOICE_SKIPPED, but one from the missing optional set reports
  // ADV_VOICE_NOT_PLAYED, as it could not have been played anyway.
  if (skip_check && AdvSoundSkipHas(context, ADV_SKIP_VOICE_BITS)) {
    if (AdvVoiceOptionalMissing(s, bounded)) return ADV_VOICE_NOT_PLAYED;
    AdvVoiceCheck(bounded, 1);
    return ADV_VOICE_SKIPPED;
  }
  AdvVoiceList list(bounded);
  // A list ignores the channel N and fills the message channels from 0.
  if (list.open()) return play_list(context, list, flags, fade);
  return play_single(context, n, bounded, flags, fade);
}

void AdvVoiceCharacterVolume(const AdvSoundState& s, KuvHandle handle, const char* name) {
  const AdvSoundConfig& c = s.config;
  int32_t volume = 10000;
  if (c.bVoiceInfoEnable && character_voice(name)) {
    // The shared entry applies when no numbered entry matches, and its bSet is not asked for. If
    // it is not enabled, unmatched character voices are silent.
    const AdvVoiceInfo* entry = &c.voiceInfo[ADV_VOICE_INFO_OTHERS];
    for (int i = 0; i < ADV_VOICE_INFO_OTHERS; ++i) {
      const AdvVoiceInfo& info = c.voiceInfo[i];
      // The lowest matching index wins: a prefix "vo_a" in entry 2 hides "vo_ab" in entry 5.
      if (info.bSet && AdvSoundPrefixIsNoCase(name, info.szPrefix)) {
        entry = &info;
        break;
      }
    }
    volume = entry->bEnable ? AdvChannelVolume(entry->lVolume) : 0;
  }
  KuvSoundSetVolumeChannel(handle, volume);
}

bool AdvVoiceAutopanFind(const AdvSoundState& s, const char* name, AdvAutopanState& out) {
  out = {};
  for (const AdvVoiceAutopan& entry : s.autopan) {
    if (!entry.szPrefix[0] || !AdvSoundPrefixIsNoCase(name, entry.szPrefix)) continue;
    // The remembered pan starts at 0, so a first computed pan of 0 sends nothing to the channel.
    out = {entry.lTarget, entry.lKind, 0, ADV_AUTOPAN_BOUND};
    return true;
  }
  return false;
}

void AdvVoiceAutopanApply(const AdvSoundState& s, KuvHandle handle, AdvAutopanState& autopan) {
  int32_t pan;
  if (autopan.lKind != 0) {
    pan = AdvSoundPanFromSlot(s, autopan.lTarget);
  } else {
    const AdvImage* image = autopan.lTarget < 0 ? nullptr : AdvImagePoolAt(autopan.lTarget);
    // When the image is gone or has no sprite, the voice keeps its last pan.
    if (!image || !AdvImageLive(image) || !image->hSprite) return;
    uint32_t info[92] = {};
    KuvSpriteGetInfo(image->hSprite, info);
    float x;
    // The info words are unsigned integers, but this one holds the bits of a float; copying the
    // bytes reads it without converting the number.
    std::memcpy(&x, &info[KUV_INFO_X], sizeof x);
    // The horizontal centre of the sprite: x 100 with width 300 gives 250.
    pan = AdvSoundPanFromX(s, static_cast<int32_t>(x) + static_cast<int32_t>(info[KUV_INFO_WIDTH]) / 2);
  }
  // This runs every frame for a bound voice, so the platform is called only when the pan changes.
  if (pan == autopan.lLastPan) return;
  autopan.lLastPan = pan;
  KuvSoundSetPanChannel(handle, pan);
}

void AdvVoiceCheck(const char* name, int mode) {
  if (!AdvVoiceCheckOn()) return;
  if (mode == 0) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "voice file read : %.31s", name);
    return;
  }
  AdvVoiceList list(name);
  if (!list.open()) return;
  char record[ADV_SOUND_NAME];
  for (int i = 0; list.more(i); ++i) list.next(record);
}

void AdvOptionalVoiceSetProbe(AdvContext* context) {
  AdvSoundState& s = context->sound;
  s.bOptionalVoiceSet = 0;
  s.lOptionalVoicePrefix = static_cast<int32_t>(kOptionalPrefixLength);
  // One file found in either format is enough. The flag was reset first, so a repeated probe can
  // also turn the set off again.
  for (const char* path : {"VO_KORVENDALE0001.ogg", "VO_KORVENDALE0001.wav"}) {
    uint32_t info[3] = {};
    const int fd = KuvFileCreate(path, info);
    if (fd < 0) continue;
    ::close(fd);
    s.bOptionalVoiceSet = 1;
    return;
  }
}
