// Group 0x0d: voices, the per-character table, autopan and voice_call.
#include <cmath>
#include <cstring>
#include <string>

#include "core/context.h"
#include "core/task_data.h"
#include "graphics/image.h"
#include "platform/log.h"
#include "platform/sound.h"
#include "script/command.h"
#include "script/interpreter.h"
#include "script/operands.h"
#include "script/script_tables.h"
#include "sound/sound_load.h"
#include "sound/voice.h"
#include "util/int32.h"

namespace {

// Script commands for voices: a handler reads its operands through AdvArgs, checks the range, then
// edits the sound state or calls the voice routines, and hands a value back with AdvSetResult.
// Waiting has no loop of its own. voice_play and voice_wait leave bits in dwVoiceWaitMask and ask
// for a script retry, so when the command runs again AdvVoiceWaitUpdate takes over before any
// operand is read. The settings stored here take effect later, when a voice is loaded or in the
// per-frame update, unless the command has an apply operand. The table at the end ties command
// numbers to handlers.
AdvSoundState& sound(AdvContext* ctx) { return ctx->sound; }

// The last channel. voice_stop with -1 passes over it, so it has to be stopped by its own number.
constexpr int kScriptChannel = ADV_VOICE_CHANNELS - 1;

// -1 is let through as a wildcard whose meaning the command decides. The unsigned cast turns other
// negatives into huge numbers, so one comparison rejects both -2 and a number that is too large.
bool voice_channel_ok(int32_t n) { return n == -1 || static_cast<uint32_t>(n) < ADV_VOICE_CHANNELS; }

void refuse(const char* command, int32_t value) {
  KuvDebugPrintf(KUV_LOG_ERROR, 0, "%s : out of range [%d]", command, value);
}

// The per-character entry of an entry argument (-1: the others), or null outside -1..63.
AdvVoiceInfo* info_entry(AdvContext* ctx, const char* command, int32_t entry) {
  if (entry == -1) return &sound(ctx).config.voiceInfo[ADV_VOICE_INFO_OTHERS];
  // The cast also sends negatives below -1 to the refusal. The shared entry sits just past the
  // numbered ones, so only -1 reaches it; its own index is refused.
  if (static_cast<uint32_t>(entry) < ADV_VOICE_INFO_OTHERS) return &sound(ctx).config.voiceInfo[entry];
  refuse(command, entry);
  return nullptr;
}

// Searches the message channels only. With all of them taken it answers 0, so voice_play with -1
// then replaces the voice on channel 0 instead of failing.
int first_empty_channel(const AdvSoundState& s) {
  for (int i = 0; i < ADV_VOICE_LIST_CHANNELS; ++i)
    if (!s.voice[i].hSound) return i;
  return 0;
}

int CmdVoicePlay(AdvContext* ctx) {
  // Must stay ahead of the operands and the playing. After a play with ADV_VOICE_WAIT the command
  // is retried, and this call returns 1 until the wait is over, the pass that ends it included, so
  // the voice is not started a second time.
  if (AdvVoiceWaitUpdate(ctx)) return 1;
  AdvArgs args(ctx);
  int32_t n = args.Int();
  const uint32_t file = static_cast<uint32_t>(args.Int());
  const uint32_t flags = static_cast<uint32_t>(args.Int());
  const int32_t fade = args.Int();
  if (!voice_channel_ok(n)) {
    refuse("voice_play", n);
    return 0;
  }
  AdvSoundState& s = sound(ctx);
  if (n == -1) n = first_empty_channel(s);
  // The channel is emptied before the name is looked up, so a voice_play whose name comes out
  // empty still silences the channel. It then gives 0 as its result.
  AdvVoiceStop(ctx, n);
  char name[ADV_SOUND_NAME];
  AdvGetFileName(ctx, name, file, true);
  if (!name[0]) {
    KuvDebugPrintf(KUV_LOG_TRACE, 0, "no name : voice_play  %d, %s, %d, %d", n, name, static_cast<int>(flags), fade);
    AdvSetResult(ctx, 0);
    return 1;
  }
  // The last argument asks for the skip check. ADV_VOICE_SKIP_PLAY passes 0, which makes the voice
  // play even while voices are being skipped.
  const int r = AdvVoicePlayFile(ctx, n, name, static_cast<int>(flags), fade, (flags & ADV_VOICE_SKIP_PLAY) ? 0 : 1);
  if (r == ADV_VOICE_PLAYED) {
    KuvDebugPrintf(KUV_LOG_TRACE, 0, "voice_play  %d, %s, %d, %d", n, name, static_cast<int>(flags), fade);
    // The wait bits were already set while the voice was loaded. Fast skip clears them so that
    // nothing waits; otherwise the retry leads back to the wait check at the top.
    if (flags & ADV_VOICE_WAIT) {
      if (AdvFastSkipIs(ctx)) s.dwVoiceWaitMask = 0;
      else AdvScriptRetry(ctx);
    }
  } else {
    KuvDebugPrintf(KUV_LOG_TRACE, 0, "skip : voice_play  %d, %s, %d, %d", n, name, static_cast<int>(flags), fade);
  }
  // The channel number is the result even when the voice was skipped or failed to load, so a
  // script that passed -1 learns which channel was chosen.
  AdvSetResult(ctx, n);
  return 1;
}

// Stops the playing channels but keeps their handles; AdvVoiceUpdate releases them once they are
// no longer playing. This lets a fade run to its end.
int CmdVoiceStop(AdvContext* ctx) {
  AdvArgs args(ctx);
  const int32_t n = args.Int();
  int32_t fade = args.Int();
  if (!voice_channel_ok(n)) {
    refuse("voice_stop", n);
    return 0;
  }
  AdvSoundState& s = sound(ctx);
  // With voices switched off there is nothing to hear fading, so the stop is immediate.
  if (s.config.bAudible[ADV_VOLUME_VOICE] != 1) fade = 0;
  for (int i = 0; i < ADV_VOICE_CHANNELS; ++i) {
    // The conditional picks what to pass over: for -1 just the script channel, for a number every
    // channel but that one.
    if (n == -1 ? i == kScriptChannel : i != n) continue;
    const KuvHandle h = s.voice[i].hSound;
    if (!KuvSoundPlayIs(h)) continue;
    if (fade > 0) KuvSoundStopFade(h, fade);
    else KuvSoundStop(h);
    // Takes the channel out of a running wait, so a faded voice does not hold the script until the
    // fade is done.
    s.dwVoiceWaitMask &= ~(1u << i);
  }
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "voice_stop  %d, %d", n, fade);
  return 1;
}

int CmdVoiceSetVolume(AdvContext* ctx) { return AdvVolumeSetCommand(ctx, ADV_VOLUME_VOICE, "voice_set_volume %d"); }

int CmdVoiceGetVolume(AdvContext* ctx) { return AdvVolumeGetCommand(ctx, ADV_VOLUME_VOICE, "[%d] voice_get_volume"); }

// Fills one entry of the per-character table and marks it as set, which voice_enable and
// set_voice_ex_volume require. The volume is stored as given; AdvChannelVolume converts it when it
// is used. Voices already loaded keep their volume.
int CmdSetVoiceInfo(AdvContext* ctx) {
  AdvArgs args(ctx);
  const int32_t entry = args.Int();
  const uint32_t prefix = static_cast<uint32_t>(args.Int());
  const int32_t volume = args.Int();
  const int32_t enable = args.Int();
  AdvVoiceInfo* info = info_entry(ctx, "set_voice_info", entry);
  if (!info) return 0;
  info->bSet = 1;
  info->bEnable = enable;
  info->lVolume = volume;
  // An operand of all one bits means no name was given, and the entry keeps the prefix it had.
  if (prefix != 0xFFFFFFFFu) {
    char name[ADV_SOUND_NAME];
    AdvGetFileName(ctx, name, prefix, false);
    AdvSoundNameCopy(info->szPrefix, name);
  }
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "set_voice_info  %d, %.31s, %d, %d", entry, info->szPrefix, volume, enable);
  return 1;
}

// Sends VOLUME to every message channel that holds a voice.
void apply_to_message_channels(AdvSoundState& s, int32_t volume) {
  for (int i = 0; i < ADV_VOICE_LIST_CHANNELS; ++i)
    if (s.voice[i].hSound) KuvSoundSetVolumeChannel(s.voice[i].hSound, volume);
}

int CmdVoiceEnable(AdvContext* ctx) {
  AdvArgs args(ctx);
  const int32_t entry = args.Int();
  const int32_t on = args.Int();
  const int32_t apply = args.Int();
  AdvVoiceInfo* info = info_entry(ctx, "voice_enable", entry);
  if (!info) return 0;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "voice_enable  %d, %d, %d", entry, on, apply);
  // An entry that set_voice_info has not filled is left untouched. This is logged as an error, yet
  // the command returns 1, unlike an entry out of range, which returns 0.
  if (!info->bSet) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "voice_enable not init : %d", entry);
    return 1;
  }
  info->bEnable = on;
  // A disabled entry is sent as volume 0, the same rule AdvVoiceCharacterVolume applies to newly
  // loaded voices.
  if (apply) apply_to_message_channels(sound(ctx), info->bEnable ? AdvChannelVolume(info->lVolume) : 0);
  return 1;
}

// is_voice_enable and get_voice_ex_volume: one word of an entry as the result, traced by TRACE
// (value, entry).
int GetInfoWord(AdvContext* ctx, const char* command, int32_t AdvVoiceInfo::*word, const char* trace) {
  // The member pointer selects the word, so both commands share the range check and the result.
  // bSet is not looked at: an entry that was never set still answers with what it holds.
  AdvArgs args(ctx);
  const int32_t entry = args.Int();
  AdvVoiceInfo* info = info_entry(ctx, command, entry);
  if (!info) return 0;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, trace, info->*word, entry);
  AdvSetResult(ctx, info->*word);
  return 1;
}

int CmdIsVoiceEnable(AdvContext* ctx) {
  return GetInfoWord(ctx, "is_voice_enable", &AdvVoiceInfo::bEnable, "[%d] is_voice_enable  %d");
}

// Switches the whole per-character table on or off. While it is off, AdvVoiceCharacterVolume gives
// newly loaded voices 10000; channels already playing are not touched.
int CmdVoiceInfoEnable(AdvContext* ctx) {
  AdvArgs args(ctx);
  sound(ctx).config.bVoiceInfoEnable = args.Int();
  return 1;
}

int CmdGetVoiceExVolume(AdvContext* ctx) {
  return GetInfoWord(ctx, "get_voice_ex_volume", &AdvVoiceInfo::lVolume, "[%d] get_voice_ex_volume %d");
}

int CmdSetVoiceExVolume(AdvContext* ctx) {
  AdvArgs args(ctx);
  const int32_t entry = args.Int();
  const int32_t volume = args.Int();
  const int32_t apply = args.Int();
  AdvVoiceInfo* info = info_entry(ctx, "set_voice_ex_volume", entry);
  if (!info) return 0;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "set_voice_ex_volume %d, %d, %d", entry, volume, apply);
  if (!info->bSet) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "set_voice_ex_volume not init : %d", entry);
    return 1;
  }
  info->lVolume = volume;
  if (apply) apply_to_message_channels(sound(ctx), AdvChannelVolume(info->lVolume));
  return 1;
}

int CmdVoiceCheckEnable(AdvContext* ctx) {
  AdvArgs args(ctx);
  const int32_t on = args.Int();
  // The flag lives in the task data, not in the sound state, and the request is dropped when there
  // is no task data. AdvVoiceCheckOn reads it back to decide whether failed voice loads are
  // logged.
  if (AdvTaskData* data = AdvTaskDataGet()) data->AdvVoiceCheckFlag = on;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "voice_check_enable  %d", on);
  return 1;
}

int CmdVoiceAutopanInitialize(AdvContext* ctx) {
  AdvArgs args(ctx);
  const int32_t range = args.Int();
  // Kept in hundredths of the operand: a range of 50 is stored as 5000.
  sound(ctx).config.lAutopanRange = adv::WrapMul(range, 100);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "voice_autopan_initialize %d", range);
  return 1;
}

// Turning this off freezes the pan of playing voices where it is. A voice loaded while it is off
// gets no autopan binding, so turning it on later does not make that voice move.
int CmdVoiceAutopanEnable(AdvContext* ctx) {
  AdvArgs args(ctx);
  const int32_t on = args.Int();
  sound(ctx).config.bAutopan = on;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "voice_autopan_enable %d", on);
  return 1;
}

int CmdSetVoiceAutopan(AdvContext* ctx) {
  AdvArgs args(ctx);
  const int32_t entry = args.Int();
  const int32_t target = args.Int();
  const uint32_t prefix = static_cast<uint32_t>(args.Int());
  const int32_t kind = args.Int();
  if (static_cast<uint32_t>(entry) >= ADV_VOICE_AUTOPANS) {
    refuse("set_voice_autopan", entry);
    return 0;
  }
  AdvVoiceAutopan& e = sound(ctx).autopan[entry];
  // The prefix is checked at its full length: a longer one cut to 31 bytes would match more voices.
  const std::string name = AdvFileNameFull(ctx, prefix);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "set_voice_autopan  %d, %d, %s, %d", entry, target, name.c_str(), kind);
  // Target -1 with kind 0 is the request to empty the entry. An empty prefix is what makes
  // AdvVoiceAutopanFind pass over it.
  if (target == -1 && kind == 0) {
    e = {};
    return 1;
  }
  e.lKind = kind;
  // Kind 0 follows an image, so the operand becomes the pool index that AdvVoiceAutopanApply looks
  // up. Other kinds keep the number as it is, for use as a pan slot.
  e.lTarget = kind == 0 ? AdvImageIndex(static_cast<uint32_t>(target)) : target;
  if (name.size() >= ADV_SOUND_NAME) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "set_voice_autopan : size over[%s]", name.c_str());
    return 0;
  }
  AdvSoundNameCopy(e.szPrefix, name.c_str());
  return 1;
}

int CmdIsVoiceAutopanEnable(AdvContext* ctx) {
  const int32_t on = sound(ctx).config.bAutopan;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "[%d] is_voice_autopan_enable", on);
  AdvSetResult(ctx, on);
  return 1;
}

int CmdVoiceWait(AdvContext* ctx) {
  // Handles the retried passes of this command. Getting past it means the wait mask is zero, so
  // the bits set below are the whole wait.
  if (AdvVoiceWaitUpdate(ctx)) return 1;
  AdvArgs args(ctx);
  const int32_t n = args.Int();
  if (!voice_channel_ok(n)) {
    refuse("voice_wait", n);
    return 0;
  }
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "voice_wait %d", n);
  if (AdvFastSkipIs(ctx)) return 1;
  // Channel 3 becomes mask 8, while -1 marks bits 0 to 7 at once. Marking idle channels does no
  // harm, since AdvVoiceWaitUpdate drops the bit of a channel that is not playing on its first
  // pass.
  sound(ctx).dwVoiceWaitMask |= n == -1 ? 0xFFu : 1u << n;
  AdvScriptRetry(ctx);
  AdvSoundWaitGuard(ctx);
  return 1;
}

int CmdVoiceMute(AdvContext* ctx) { return AdvVolumeMuteCommand(ctx, ADV_VOLUME_VOICE, "voice_mute %d"); }

int CmdVoiceCall(AdvContext* ctx) {
  AdvArgs args(ctx);
  const int32_t entry = args.Int();
  const AdvFileName prefix = args.FileName(true);
  const uint32_t start = args.Label();
  const uint32_t end = args.Label();
  // Unlike the other range checks here, this one logs a notice and returns 1.
  if (static_cast<uint32_t>(entry) >= ADV_VOICE_CALLS) {
    KuvDebugPrintf(KUV_LOG_NOTICE, 0, "over voice_call %d, %s", entry, prefix.c_str());
    return 1;
  }
  AdvVoiceCall& call = sound(ctx).voiceCalls[entry];
  // State 0 means the start label has not run for this entry, so AdvVoiceCallEnd will not run the
  // new end label until AdvVoiceCallStart has. A label of 0 stands for none.
  call.lState = 0;
  call.dwStartLabel = start;
  call.dwEndLabel = end;
  AdvSoundNameCopy(call.szPrefix, prefix.c_str());
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "voice_call %d, %s, %d, %d", entry, prefix.c_str(), static_cast<int>(start),
                 static_cast<int>(end));
  return 1;
}

int CmdVoiceCallClear(AdvContext* ctx) {
  AdvArgs args(ctx);
  const int32_t entry = args.Int();
  if (entry != -1 && static_cast<uint32_t>(entry) >= ADV_VOICE_CALLS) {
    refuse("voice_call_clear", entry);
    return 0;
  }
  for (int i = 0; i < ADV_VOICE_CALLS; ++i) {
    if (entry != -1 && entry != i) continue;
    AdvVoiceCall& call = sound(ctx).voiceCalls[i];
    // The prefix stays, so the entry can still be matched by a voice name, but with state and
    // labels at 0 nothing is run for it.
    call.lState = 0;
    call.dwStartLabel = call.dwEndLabel = 0;
  }
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "voice_call_clear");
  return 1;
}

// Scripts count speed in percent with 100 as normal, the platform as an offset from it: 150 is
// passed as 50, 80 as -20. The result comes from the value the platform returns, rounded down, so
// 120.7 reads as 120.
int CmdSetVoiceSpeed(AdvContext* ctx) {
  AdvArgs args(ctx);
  const int32_t percent = args.Int();
  const float speed = KuvSetVoiceSpeed(static_cast<float>(percent - 100.0));
  AdvSetResult(ctx, static_cast<int32_t>(std::floor(speed + 100.0f)));
  return 1;
}

int CmdGetVoiceSpeed(AdvContext* ctx) {
  AdvSetResult(ctx, static_cast<int32_t>(std::floor(KuvGetVoiceSpeed() + 100.0f)));
  return 1;
}

// Looks at the message channels only; a voice on the script channel does not count.
int CmdIsVoicePlaying(AdvContext* ctx) {
  AdvSetResult(ctx, AdvVoiceIsPlaying(ctx));
  return 1;
}

int CmdIsVoiceAudible(AdvContext* ctx) {
  AdvSetResult(ctx, AdvVoiceIsAudible(ctx));
  return 1;
}

// The upper part of a number is the group, 0x0d, and the low part the command. The numbers have
// gaps, so an entry's position in the table is not its command number.
const AdvCommandEntry kCommands[] = {
    {0x0d0000, "voice_play", CmdVoicePlay},
    {0x0d0001, "voice_stop", CmdVoiceStop},
    {0x0d0002, "voice_set_volume", CmdVoiceSetVolume},
    {0x0d0003, "voice_get_volume", CmdVoiceGetVolume},
    {0x0d0004, "set_voice_info", CmdSetVoiceInfo},
    {0x0d0005, "voice_enable", CmdVoiceEnable},
    {0x0d0006, "is_voice_enable", CmdIsVoiceEnable},
    {0x0d0007, "voice_info_enable", CmdVoiceInfoEnable},
    {0x0d000b, "get_voice_ex_volume", CmdGetVoiceExVolume},
    {0x0d000c, "set_voice_ex_volume", CmdSetVoiceExVolume},
    {0x0d000d, "voice_check_enable", CmdVoiceCheckEnable},
    {0x0d000e, "voice_autopan_initialize", CmdVoiceAutopanInitialize},
    {0x0d000f, "voice_autopan_enable", CmdVoiceAutopanEnable},
    {0x0d0010, "set_voice_autopan", CmdSetVoiceAutopan},
    {0x0d0011, "is_voice_autopan_enable", CmdIsVoiceAutopanEnable},
    {0x0d0012, "voice_wait", CmdVoiceWait},
    {0x0d0018, "voice_mute", CmdVoiceMute},
    {0x0d0019, "voice_call", CmdVoiceCall},
    {0x0d001a, "voice_call_clear", CmdVoiceCallClear},
    {0x0d001b, "set_voice_speed", CmdSetVoiceSpeed},
    {0x0d001c, "get_voice_speed", CmdGetVoiceSpeed},
    {0x0d001d, "is_voice_playing", CmdIsVoicePlaying},
    {0x0d001e, "is_voice_audible", CmdIsVoiceAudible},
};
// Constructed during static initialisation. It must stay below kCommands, because objects in one
// source file are initialised in the order they are defined.
const AdvCommandRegistration kRegistration(kCommands);

}  // namespace
