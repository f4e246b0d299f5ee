// The life of voice channels and background voices: hooks, waits, ducking, the per-frame
// housekeeping, reset and the snapshot piece.
#include <cstring>

#include "core/context.h"
#include "platform/log.h"
#include "platform/sound.h"
#include "script/call_records.h"
#include "script/interpreter.h"
#include "script/operands.h"
#include "sound/bgm.h"
#include "sound/sound_load.h"
#include "sound/voice.h"

namespace {

// Keeps voice channels and background voices in order after they start. A script wait is a bit
// mask that AdvVoiceWaitUpdate works down on every retry, while AdvVoiceUpdate releases finished
// sounds each frame, moves autopan and raises the BGM again. Background voices with a key are
// paused while a matching voice speaks and resumed by a null name. voice_call entries run script
// labels around a message's voice, with lState pairing start and end. The snapshot holds the
// autopan table and the background voice slots, not the voice channels.
constexpr int32_t kWaitEndFadeMs = 1000;
constexpr int32_t kDuckFadeMs = 100;
constexpr int32_t kResumeFadeMs = 1000;
constexpr int32_t kRestoreFadeMs = 2000;
// Stopping this last channel does not resume ducked background voices.
constexpr int kScriptChannel = ADV_VOICE_CHANNELS - 1;

void release(AdvVoiceChannel& ch) {
  KuvSoundRelease(ch.hSound);
  std::memset(&ch, 0, sizeof ch);
}

// Clears only the leading ADV_BGV_CLEARED_BYTES; whatever lies behind them in the slot survives,
// unlike in AdvBgvInit.
void clear_slot_head(AdvBgvSlot& slot) { std::memset(&slot, 0, ADV_BGV_CLEARED_BYTES); }

// The voice_call entry of the window's voice name, or null.
AdvVoiceCall* call_find(AdvContext* context) {
  const char* voice = context->textWindow.szVoice;
  if (!voice[0]) return nullptr;
  // Entries without a prefix are unused. The first match wins, so a lower entry hides later ones
  // that would match too.
  for (AdvVoiceCall& call : context->sound.voiceCalls)
    if (call.szPrefix[0] && AdvSoundPrefixIsNoCase(voice, call.szPrefix)) return &call;
  return nullptr;
}

// Runs LABEL as a nested subroutine whose return yields.
void run_label(AdvContext* context, uint32_t label) {
  // The present script position must be pushed before it is overwritten, or the label could not
  // return to it. AdvScriptRun then runs the label inside this call, so callers have to bring
  // their own state up to date beforehand.
  AdvDataEntryPush(context, ADV_TAG_DATA_ENTRY, context->vm.scriptPoint, ADV_RETURN_HANDLER);
  context->vm.scriptPoint = context->vm.labelBase + label;
  AdvScriptRun(context);
}

bool any_message_voice_plays(const AdvSoundState& s) {
  for (int i = 0; i < ADV_VOICE_LIST_CHANNELS; ++i)
    if (KuvSoundPlayIs(s.voice[i].hSound)) return true;
  return false;
}

void restore_bgv(AdvContext* context, AdvBgvSlot& slot) {
  // The handle in a snapshot belongs to an earlier run, so it is dropped without a release.
  slot.hSound = 0;
  slot.szKey[ADV_SOUND_NAME - 1] = 0;
  // Only a slot with a file and flag bit 0 set is started again, looping and faded in over two
  // seconds. Other slots keep their data but stay silent.
  if (slot.lFile == 0 || !(slot.dwFlags & 1)) return;
  char name[ADV_SOUND_NAME];
  AdvGetFileName(context, name, static_cast<uint32_t>(slot.lFile), true);
  if (!name[0]) return;
  slot.hSound = AdvSoundLoad(context, name, ADV_SOUND_TYPE_BGV, 0.0f, nullptr);
  if (slot.hSound) KuvSoundPlayFade(slot.hSound, 1, kRestoreFadeMs);
  else if (AdvVoiceCheckOn()) KuvDebugPrintf(KUV_LOG_ERROR, 0, "voice file read : %s", name);
}

}  // namespace

void AdvVoiceReleaseMessageChannels(AdvContext* context) {
  for (int i = 0; i < ADV_VOICE_LIST_CHANNELS; ++i) release(context->sound.voice[i]);
}

void AdvVoiceStop(AdvContext* context, int n) {
  AdvVoiceCallEnd(context);
  if (n == -1) AdvVoiceReleaseMessageChannels(context);
  else if (n >= 0 && n < ADV_VOICE_CHANNELS) release(context->sound.voice[n]);
  // Reached for an out-of-range N too: nothing is released then, but background voices are still
  // resumed.
  if (n != kScriptChannel) AdvBgvDuck(context, nullptr);
}

void AdvVoiceCallStart(AdvContext* context) {
  AdvVoiceCall* call = call_find(context);
  if (!call) return;
  // State 1 is set only when there is a start label, so an entry with just an end label does not
  // run it.
  call->lState = 0;
  if (!call->dwStartLabel) return;
  call->lState = 1;
  run_label(context, call->dwStartLabel);
}

void AdvVoiceCallEnd(AdvContext* context) {
  if (any_message_voice_plays(context->sound)) return;
  AdvVoiceCall* call = call_find(context);
  if (!call || call->lState != 1) return;
  // Reset before the label runs. Commands inside the label can come back here, for example
  // voice_play through AdvVoiceStop, and must not run it a second time.
  call->lState = 0;
  if (call->dwEndLabel) run_label(context, call->dwEndLabel);
}

int AdvVoiceIsPlaying(AdvContext* context) { return any_message_voice_plays(context->sound) ? 1 : 0; }

int AdvVoiceIsAudible(AdvContext* context) {
  const AdvSoundState& s = context->sound;
  const AdvSoundConfig& c = s.config;
  // Either a volume of 0 or the switch being off makes the product 0, and then no channel can be
  // heard.
  if (c.lVolume[ADV_VOLUME_MASTER] * c.bAudible[ADV_VOLUME_MASTER] <= 0) return 0;
  if (c.lVolume[ADV_VOLUME_VOICE] * c.bAudible[ADV_VOLUME_VOICE] <= 0) return 0;
  for (int i = 0; i < ADV_VOICE_LIST_CHANNELS; ++i) {
    const KuvHandle h = s.voice[i].hSound;
    if (h && KuvSoundGetVolumeChannel(h) > 0) return 1;
  }
  return 0;
}

// Asks about one channel, the script channel included, where the other overload covers the message
// channels only. Neither checks that the sound is playing; a held handle with volume above 0 is
// enough.
int AdvVoiceIsAudible(AdvContext* context, int channel) {
  const AdvSoundState& s = context->sound;
  const AdvSoundConfig& c = s.config;
  if (channel < 0 || channel >= ADV_VOICE_CHANNELS) return 0;
  if (c.lVolume[ADV_VOLUME_MASTER] * c.bAudible[ADV_VOLUME_MASTER] <= 0) return 0;
  if (c.lVolume[ADV_VOLUME_VOICE] * c.bAudible[ADV_VOLUME_VOICE] <= 0) return 0;
  const KuvHandle h = s.voice[channel].hSound;
  return h && KuvSoundGetVolumeChannel(h) > 0 ? 1 : 0;
}

int AdvVoiceWaitUpdate(AdvContext* context) {
  AdvSoundState& s = context->sound;
  // Returning 0 means there was no wait and the caller should do its own work. With 1 the caller
  // must return at once.
  if (s.dwVoiceWaitMask == 0) return 0;
  // Decided once before the loop, so a single click or skip ends the wait for all marked channels
  // together.
  const bool end_now = AdvSkipWord(context) != 0 || AdvSoundWaitClick(context);
  for (int n = 0; n < ADV_VOICE_CHANNELS; ++n) {
    const uint32_t bit = 1u << n;
    if (!(s.dwVoiceWaitMask & bit)) continue;
    AdvVoiceChannel& ch = s.voice[n];
    // With channels 0 and 2 marked the mask is 5. When channel 0 ends it becomes 4 and the command
    // is retried; when channel 2 ends it becomes 0 and the script moves on.
    if (!KuvSoundPlayIs(ch.hSound)) {
      s.dwVoiceWaitMask &= ~bit;
      release(ch);
    } else if (end_now) {
      s.dwVoiceWaitMask &= ~bit;
      // The wait is over but the sound still fades, so the channel keeps its handle and
      // AdvVoiceUpdate releases it afterwards.
      KuvSoundStopFade(ch.hSound, kWaitEndFadeMs);
    }
  }
  // Bits of channels that do not exist cannot end: drop them.
  s.dwVoiceWaitMask &= (1u << ADV_VOICE_CHANNELS) - 1;
  if (s.dwVoiceWaitMask == 0) context->buttons.dwInvalidTime = 0;
  else AdvScriptRetry(context);
  // Set on the last pass as well, so the script yields once more after the wait has ended.
  context->vm.yield = 1;
  return 1;
}

void AdvBgvDuck(AdvContext* context, const char* name) {
  for (AdvBgvSlot& slot : context->sound.bgv) {
    // Slots without a key take no part in ducking, and those marked bPaused are left alone.
    // Ducking does not set bPaused itself, otherwise the resume would pass over the slots it had
    // paused.
    if (!slot.hSound || !slot.bKeySet || slot.bPaused) continue;
    if (!name) KuvSoundPause(slot.hSound, 0, kResumeFadeMs);
    else if (AdvSoundPrefixIsNoCase(name, slot.szKey)) KuvSoundPause(slot.hSound, 1, kDuckFadeMs);
  }
}

void AdvVoiceUpdate(AdvContext* context) {
  AdvSoundState& s = context->sound;
  bool played = false;
  for (int n = 0; n < ADV_VOICE_CHANNELS; ++n) {
    AdvVoiceChannel& ch = s.voice[n];
    if (!ch.hSound) continue;
    if (!KuvSoundPlayIs(ch.hSound)) {
      if (n < ADV_VOICE_LIST_CHANNELS) AdvBgvDuck(context, nullptr);
      KuvSoundRelease(ch.hSound);
      // Only the handle is cleared; name and autopan stay in the channel until release() wipes it.
      ch.hSound = 0;
      continue;
    }
    played = true;
    if (s.config.bAutopan && ch.autopan.lState == ADV_AUTOPAN_BOUND) AdvVoiceAutopanApply(s, ch.hSound, ch.autopan);
  }
  // Any playing channel, the script channel included, keeps the BGM from being raised.
  if (!played) AdvBgmAutoVolume(s, false);
  for (AdvBgvSlot& slot : s.bgv) {
    if (!slot.hSound || KuvSoundPlayIs(slot.hSound)) continue;
    // These slots keep their handle even when they are not playing, so that ducking or a later
    // resume can still reach them.
    if (slot.bKeySet || (slot.dwFlags & 1) || slot.bPaused) continue;
    KuvSoundRelease(slot.hSound);
    clear_slot_head(slot);
  }
}

void AdvBgvInit(AdvContext* context) {
  for (AdvBgvSlot& slot : context->sound.bgv) {
    // Forgets the handles without releasing them, so sounds still held must be released first, as
    // AdvVoiceReleaseAll does.
    std::memset(&slot, 0, sizeof slot);
    slot.bEnable = 1;
  }
}

void AdvVoiceReleaseAll(AdvContext* context) {
  AdvSoundState& s = context->sound;
  for (AdvBgvSlot& slot : s.bgv) KuvSoundRelease(slot.hSound);
  AdvBgvInit(context);
  for (AdvVoiceChannel& ch : s.voice) release(ch);
  s.dwVoiceWaitMask = 0;
  std::memset(s.autopan, 0, sizeof s.autopan);
}

// Wipes the prefixes too, whereas the voice_call_clear command keeps them.
void AdvVoiceCallClear(AdvContext* context) {
  std::memset(context->sound.voiceCalls, 0, sizeof context->sound.voiceCalls);
}

// Writes the structs as raw bytes, the autopan table first and then the slots. AdvVoiceStateLoad
// reads the same order and sizes, so a change to either struct or to the order breaks stored
// snapshots.
void AdvVoiceStateSave(AdvContext* context, AdvSnapshotAppend append) {
  AdvSoundState& s = context->sound;
  append(context, s.autopan, sizeof s.autopan);
  for (const AdvBgvSlot& slot : s.bgv) append(context, &slot, sizeof slot);
}

void AdvVoiceStateLoad(AdvContext* context, adv::ByteReader& in) {
  AdvSoundState& s = context->sound;
  in.bytes(s.autopan, sizeof s.autopan);
  // The bytes come from stored data, so the terminator is forced before the prefixes are used as
  // strings.
  for (AdvVoiceAutopan& entry : s.autopan) entry.szPrefix[ADV_SOUND_NAME - 1] = 0;
  for (AdvBgvSlot& slot : s.bgv) {
    AdvBgvSlot saved{};
    // Reading into a temporary leaves the slot as it was if the data runs out.
    if (!in.bytes(&saved, sizeof saved)) continue;
    // Replaces the slot's handle without releasing it, so sounds from before the load must already
    // be gone.
    slot = saved;
    restore_bgv(context, slot);
  }
}
