/*
 * Keeps the sound-effect channels in step with the platform's sounds: it applies volumes, polls
 * the wait, frees finished sounds, and saves and restores the state. A pending wait is stored as
 * channel + 1, so 0 means none; AdvSeWaitStart sets it, and later calls of AdvSeWaitUpdate either
 * retry the script command or end the wait. Held channels keep their sound after it falls silent,
 * while AdvSeUpdate frees the others. The snapshot is raw memory, so saving and loading must keep
 * the same order of fields.
 */
#include "sound/se.h"

#include <cstring>

#include "core/context.h"
#include "platform/log.h"
#include "platform/sound.h"
#include "script/interpreter.h"
#include "sound/sound_load.h"

namespace {

constexpr int32_t kWaitEndFadeMs = 1000;
constexpr int32_t kRestoreFadeMs = 2000;

int channel_of(const AdvSoundState& s, KuvHandle handle) {
  // An empty handle would otherwise match the first empty channel.
  if (!handle) return -1;
  for (int i = 0; i < ADV_SE_CHANNELS; ++i)
    if (s.se[i].hSound == handle) return i;
  return -1;
}

void zero(AdvSeChannel& ch) { std::memset(&ch, 0, sizeof ch); }

void end_wait(AdvContext* context) {
  context->buttons.dwInvalidTime = 0;
  context->sound.lSeWaitChannel = 0;
  context->vm.yield = 1;
}

void restore_channel(AdvContext* context, AdvSeChannel& ch, const AdvSeChannelParam& param) {
  // The saved handle belongs to the run that wrote the snapshot, so it is dropped before anything
  // can use or release it.
  ch.hSound = 0;
  ch.szName[ADV_SOUND_NAME - 1] = 0;
  const bool wanted = ch.lFile != 0 && (ch.dwFlags & (ADV_SE_LOOP | ADV_SE_HELD));
  if (!wanted) {
    zero(ch);
    return;
  }
  char name[ADV_SOUND_NAME];
  AdvSoundOperandName(context, name, ch.lFile, ch.szName);
  // A negative type skips the load, and the channel is then cleared as for a failed load.
  const int32_t type = AdvSeGroupType(ch.lGroup);
  if (type >= 0) ch.hSound = AdvSoundLoad(context, name, type, AdvSeParamGain(param), nullptr);
  if (!ch.hSound) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "load error : %s", name);
    zero(ch);
    return;
  }
  AdvSeVolumeApply(context->sound, ch.hSound, name);
  // Only loops start sounding again; a held sound without the loop flag is loaded and stays
  // silent.
  if (ch.dwFlags & ADV_SE_LOOP) KuvSoundPlayFade(ch.hSound, 1, kRestoreFadeMs);
  if (ch.dwFlags & ADV_SE_PAN) KuvSoundSetPanChannel(ch.hSound, ch.lPan);
}

}  // namespace

void AdvSeVolumeApply(AdvSoundState& s, KuvHandle handle, const char* name) {
  bool matched = false;
  if (name) {
    for (const AdvSeInfo& info : s.seInfo) {
      // The scan goes on after a match, so when two prefixes fit the name the later entry's volume
      // stands.
      if (!info.bSet || !AdvSoundPrefixIs(name, info.szPrefix)) continue;
      KuvSoundSetVolumeChannel(handle, AdvChannelVolume(info.lVolume));
      matched = true;
    }
  }
  if (matched) return;
  const int channel = channel_of(s, handle);
  if (channel >= 0) AdvSeChannelParamApply(s, channel);
}

void AdvSeChannelParamApply(AdvSoundState& s, int channel) {
  if (channel < 0 || channel >= ADV_SE_CHANNELS) return;
  const AdvSeChannelParam& p = s.seParams[channel];
  const KuvHandle h = s.se[channel].hSound;
  if (p.lFlags & ADV_SE_PARAM_VOLUME) KuvSoundSetVolumeChannel(h, AdvChannelVolume(p.lVolume));
  if (p.lFlags & ADV_SE_PARAM_FREQUENCY) KuvSoundSetFreq(h, p.lFrequency);
}

float AdvSeParamGain(const AdvSeChannelParam& p) {
  // Volume 80 gives 0.8.
  return (p.lFlags & ADV_SE_PARAM_VOLUME) ? static_cast<float>(p.lVolume) / 100.0f : 0.0f;
}

int AdvSeWaitUpdate(AdvContext* context) {
  AdvSoundState& s = context->sound;
  if (s.lSeWaitChannel == 0) return 0;
  // Undoes the + 1 of AdvSeWaitStart: a stored 3 means channel 2.
  const int w = s.lSeWaitChannel - 1;
  if (w < 0 || w >= ADV_SE_CHANNELS) {
    end_wait(context);
    return 1;
  }
  AdvSeChannel& ch = s.se[w];
  if (KuvSoundPlayIs(ch.hSound)) {
    // A skip or a click ends the wait at once; the sound fades out behind the script that is
    // already going on.
    if (AdvSkipWord(context) != 0 || AdvSoundWaitClick(context)) {
      KuvSoundStopFade(ch.hSound, kWaitEndFadeMs);
      end_wait(context);
      return 1;
    }
    AdvScriptRetry(context);
    context->vm.yield = 1;
    return 1;
  }
  // A held sound keeps its handle so that it can be played again.
  if (!(ch.dwFlags & ADV_SE_HELD)) {
    KuvSoundRelease(ch.hSound);
    ch.hSound = 0;
  }
  end_wait(context);
  return 1;
}

bool AdvSeWaitStart(AdvContext* context, int channel) {
  if (AdvFastSkipIs(context)) {
    context->sound.lSeWaitChannel = 0;
    return false;
  }
  context->sound.lSeWaitChannel = channel + 1;
  AdvScriptRetry(context);
  AdvSoundWaitGuard(context);
  return true;
}

void AdvSeUpdate(AdvContext* context) {
  for (AdvSeChannel& ch : context->sound.se) {
    if (!ch.hSound || (ch.dwFlags & ADV_SE_HELD)) continue;
    if (!KuvSoundPlayIs(ch.hSound)) {
      KuvSoundRelease(ch.hSound);
      zero(ch);
    }
  }
}

void AdvSeReleaseAll(AdvContext* context) {
  AdvSoundState& s = context->sound;
  for (AdvSeChannel& ch : s.se) {
    KuvSoundRelease(ch.hSound);
    zero(ch);
  }
  // A wait must not outlive its channel: the next SE command would end it and be swallowed.
  s.lSeWaitChannel = 0;
}

void AdvSeStateSave(AdvContext* context, AdvSnapshotAppend append) {
  AdvSoundState& s = context->sound;
  append(context, &s.lPendingSePan, sizeof s.lPendingSePan);
  append(context, s.seInfo, sizeof s.seInfo);
  append(context, s.seParams, sizeof s.seParams);
  for (const AdvSeChannel& ch : s.se) append(context, &ch, sizeof ch);
}

void AdvSeStateLoad(AdvContext* context, adv::ByteReader& in) {
  AdvSoundState& s = context->sound;
  in.get(s.lPendingSePan);
  in.bytes(s.seInfo, sizeof s.seInfo);
  // The prefixes come from raw bytes and are later compared as strings, so each gets its
  // terminator back.
  for (AdvSeInfo& info : s.seInfo) info.szPrefix[ADV_SOUND_NAME - 1] = 0;
  // Read before the channels, because restore_channel takes its gain from the channel's
  // parameters.
  in.bytes(s.seParams, sizeof s.seParams);
  for (int i = 0; i < ADV_SE_CHANNELS; ++i) {
    AdvSeChannel& ch = s.se[i];
    zero(ch);
    in.bytes(&ch, sizeof ch);
    restore_channel(context, ch, s.seParams[i]);
  }
}
