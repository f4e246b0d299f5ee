/*
 * Keeps two BGM slots in step with the platform's sounds: it advances volume fades, releases
 * finished pieces, picks slots for a crossfade and carries the slots through a snapshot. During a
 * fade lUserVolume holds the starting value and lFadeDelta the distance still to be added, so the
 * volume in force is computed from the clock. Both slots may briefly share one handle:
 * AdvBgmChooseSlot makes the copy and AdvBgmVacate then takes the handle away from the slot about
 * to be reused.
 */
#include "sound/bgm.h"

#include <cstring>

#include "core/context.h"
#include "platform/log.h"
#include "platform/sound.h"
#include "platform/time.h"
#include "sound/sound_load.h"
#include "util/int32.h"

namespace {

constexpr uint32_t kRestoreFadeMs = 3000;

// The whole mask is compared, so a partly set one would not count as a fade.
bool fading(const AdvBgmSlot& slot) { return (slot.dwFlags & ADV_BGM_FADING) == ADV_BGM_FADING; }

// The part of the fade reached after ELAPSED ms, in percent (truncated toward zero).
int32_t fade_part(const AdvBgmSlot& slot, uint32_t elapsed) {
  // A fade without duration is complete at once; this also avoids dividing by zero.
  if (slot.dwFadeTime == 0) return slot.lFadeDelta;
  // With a delta of -50 over 2000 ms, 500 ms give -12.5, which becomes -12.
  const float part = static_cast<float>(elapsed) / static_cast<float>(slot.dwFadeTime) *
                     static_cast<float>(slot.lFadeDelta);
  return adv::TruncToInt32(part);
}

// Adding the full delta lands exactly on the target, whatever the intermediate steps were rounded
// to.
void finish_fade(AdvBgmSlot& slot) {
  slot.dwFlags &= ~ADV_BGM_FADING;
  slot.lUserVolume = adv::WrapAdd(slot.lUserVolume, slot.lFadeDelta);
}

void zero(AdvBgmSlot& slot) { std::memset(&slot, 0, sizeof slot); }

void release(AdvBgmSlot& slot) {
  KuvSoundRelease(slot.hSound);
  zero(slot);
}

// The record as the snapshot keeps it.
AdvBgmSlot saved_form(const AdvBgmSlot& slot) {
  AdvBgmSlot out{};
  // A stopped slot has lFile 0 while its handle may still be fading out; either sign is enough to
  // save it as empty.
  if (slot.lFile == 0 || KuvSoundGetState(slot.hSound) == KUV_SOUND_FADING_OUT) return out;
  out = slot;
  // The fade is finished in the copy, and the live slot goes on fading.
  if (fading(out)) finish_fade(out);
  return out;
}

void restore_slot(AdvContext* context, AdvBgmSlot& slot) {
  // The stored handle belongs to the session that wrote the snapshot, so it is dropped before the
  // early return.
  slot.hSound = 0;
  if (slot.lFile == 0) return;
  char name[ADV_SOUND_NAME];
  AdvSoundOperandName(context, name, slot.lFile, slot.szName);
  slot.hSound = AdvSoundLoad(context, name, ADV_SOUND_TYPE_BGM, 0.0f, slot.params);
  if (!slot.hSound) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "bgm load error [%s]", name);
    return;
  }
  if (slot.dwFlags & ADV_BGM_PAUSED) KuvSoundPause(slot.hSound, 0, 0);
  KuvSoundSetVolumeChannel(slot.hSound, AdvChannelVolume(slot.lUserVolume));
}

}  // namespace

void AdvBgmFadeStep(AdvBgmSlot& slot) {
  // Unsigned subtraction stays right across a clock wrap: start 0xFFFFFFF0 and now 0x10 give 32
  // ms.
  const uint32_t elapsed = KuvtimeGetTime() - slot.dwFadeStart;
  if (elapsed < slot.dwFadeTime) {
    KuvSoundSetVolumeChannel(slot.hSound, AdvChannelVolume(int64_t{slot.lUserVolume} + fade_part(slot, elapsed)));
    return;
  }
  finish_fade(slot);
  KuvSoundSetVolumeChannel(slot.hSound, AdvChannelVolume(slot.lUserVolume));
}

// Makes the volume reached so far the new starting point. A fade from 100 to 0 over 1000 ms,
// folded after 400 ms, leaves 60 and no fade. Nothing is sent to the platform here.
void AdvBgmFadeFold(AdvBgmSlot& slot) {
  if (!fading(slot)) return;
  uint32_t elapsed = KuvtimeGetTime() - slot.dwFadeStart;
  if (elapsed > slot.dwFadeTime) elapsed = slot.dwFadeTime;
  slot.lUserVolume = adv::WrapAdd(slot.lUserVolume, fade_part(slot, elapsed));
  slot.dwFlags &= ~ADV_BGM_FADING;
}

void AdvBgmAutoVolume(AdvSoundState& state, bool on) {
  AdvSoundConfig& c = state.config;
  if (!c.bBgmAutoVolume) return;
  if (!on) {
    AdvSoundSendVolume(c, ADV_VOLUME_BGM);
    return;
  }
  // With level 50 and BGM volume 80 the lowered volume is 40. Either audible flag at 0 silences
  // it.
  const float lowered = static_cast<float>(c.bBgmAutoAudible * c.lBgmAutoLevel) * 0.01f *
                        static_cast<float>(c.lVolume[ADV_VOLUME_BGM]);
  KuvSoundSetVolume(static_cast<int32_t>(lowered) * c.bAudible[ADV_VOLUME_BGM], ADV_SOUND_TYPE_BGM);
}

void AdvBgmRelease(AdvContext* context) {
  AdvSoundState& s = context->sound;
  for (AdvBgmSlot& slot : s.bgm) release(slot);
  AdvSoundSendVolume(s.config, ADV_VOLUME_BGM);
}

void AdvBgmReleaseAll(AdvContext* context) { AdvBgmRelease(context); }

void AdvBgmUpdate(AdvContext* context) {
  for (AdvBgmSlot& slot : context->sound.bgm) {
    // A held slot is loaded but not started, so the test below would take it for a finished piece
    // and release it.
    if (!slot.hSound || (slot.dwFlags & ADV_BGM_HELD)) continue;
    if (!KuvSoundPlayIs(slot.hSound)) release(slot);
    else if (fading(slot)) AdvBgmFadeStep(slot);
  }
}

void AdvBgmChooseSlot(AdvSoundState& state) {
  for (int n = 0; n < ADV_BGM_SLOTS; ++n) {
    AdvBgmSlot& slot = state.bgm[n];
    if ((slot.dwFlags & ADV_BGM_HELD) || KuvSoundGetParam(n, 18) != 0) continue;
    // Its sound has ended on the platform side; a handle that still plays is only forgotten.
    if (!KuvSoundPlayIs(slot.hSound)) KuvSoundRelease(slot.hSound);
    // A slot that is not held is cleared here when the platform's parameter for it is 0, whether
    // or not its handle was released.
    zero(slot);
  }
  const int32_t count = KuvSoundGetChannelCount(ADV_SOUND_TYPE_BGM);
  if (count == 0) {
    KuvSoundReleaseEx(ADV_SOUND_TYPE_BGM);
    zero(state.bgm[0]);
    zero(state.bgm[1]);
  } else if (count == 1 && state.bgm[1].hSound == 0) {
    // Slot 0 keeps its record for now, so both slots hold the same handle until AdvBgmVacate
    // clears the one in slot 0.
    state.bgm[1] = state.bgm[0];
  }
}

void AdvBgmVacate(AdvSoundState& state, int n) {
  AdvBgmSlot& slot = state.bgm[n];
  AdvBgmSlot& other = state.bgm[1 - n];
  // A shared handle must not be released here, or the piece now owned by the other slot would
  // stop.
  if (slot.hSound == 0 || slot.hSound == other.hSound) return;
  if (other.hSound == 0 && KuvSoundGetState(slot.hSound) == KUV_SOUND_FADING_OUT) {
    other = slot;
  } else {
    KuvSoundRelease(slot.hSound);
  }
  // Only the handle is cleared; the caller fills in the new piece's record afterwards.
  slot.hSound = 0;
}

void AdvBgmStateSave(AdvContext* context, AdvSnapshotAppend append) {
  for (const AdvBgmSlot& slot : context->sound.bgm) {
    const AdvBgmSlot saved = saved_form(slot);
    append(context, &saved, sizeof saved);
  }
}

void AdvBgmStateLoad(AdvContext* context, adv::ByteReader& in, bool history_loading) {
  AdvSoundState& s = context->sound;
  AdvSoundSendVolume(s.config, ADV_VOLUME_BGM);
  for (AdvBgmSlot& slot : s.bgm) {
    zero(slot);
    in.bytes(&slot, sizeof slot);
    // Forces a terminator, so the name ends inside its field whatever bytes were read.
    slot.szName[ADV_SOUND_NAME - 1] = 0;
    restore_slot(context, slot);
  }
  // For a history jump the sounds stay loaded but are not started here.
  if (history_loading) return;
  for (AdvBgmSlot& slot : s.bgm)
    if (slot.hSound && !(slot.dwFlags & ADV_BGM_HELD)) KuvSoundPlayFade(slot.hSound, 1, kRestoreFadeMs);
}
