// Group 0x04: BGM, the master volume and the BGM auto volume.
#include <cstring>

#include "core/context.h"
#include "platform/log.h"
#include "platform/sound.h"
#include "platform/time.h"
#include "script/command.h"
#include "script/interpreter.h"
#include "script/operands.h"
#include "sound/bgm.h"
#include "sound/sound_load.h"
#include "util/int32.h"

namespace {

AdvSoundState& sound(AdvContext* ctx) { return ctx->sound; }

// Slots 0 and 1 (and -1 where ALLOW_ALL); anything else is logged and refused.
bool slot_ok(int32_t slot, bool allow_all) {
  // Handlers that index the slot array directly pass false, since -1 is no index.
  if ((slot == 0 || slot == 1) || (allow_all && slot == -1)) return true;
  KuvDebugPrintf(KUV_LOG_ERROR, 0, "sound ch entry error [%d]", slot);
  return false;
}

// The name of a file operand, access marked; copied into the record for a string variable.
void take_name(AdvContext* ctx, AdvBgmSlot& slot, int32_t file, char (&name)[ADV_SOUND_NAME]) {
  AdvGetFileName(ctx, name, static_cast<uint32_t>(file), true);
  // A string variable can change later, so the record keeps the name itself; restoring a snapshot
  // passes it on for finding the file again.
  if (AdvSoundIsStringOperand(file)) AdvSoundNameCopy(slot.szName, name);
}

// The masked flag multiplies the time instead of choosing it, which relies on ADV_BGM_FADE_IN
// being the value 1: a fade of 500 then gives 500 with the flag and 0 without it.
int32_t fade_in_time(uint32_t flags, int32_t fade) {
  return static_cast<int32_t>((flags & ADV_BGM_FADE_IN) * static_cast<uint32_t>(fade));
}

// Vacates the slot, fills its record, loads the sound and starts it. The order matters, as the
// load uses the parameters stored in the record and the old handle must be dealt with before it is
// overwritten.
int CmdBgmPlay(AdvContext* ctx) {
  AdvArgs args(ctx);
  int32_t n = args.Int();
  const int32_t file = args.Int();
  const uint32_t flags = static_cast<uint32_t>(args.Int());
  int32_t fade = args.Int();
  // Declarators in one statement are initialised from left to right, so the operand order holds.
  const int32_t p1 = args.Int(), p2 = args.Int(), p3 = args.Int();
  if (!slot_ok(n, true)) return 0;
  AdvSoundState& s = sound(ctx);
  if (n == -1) {
    // The playing piece is kept in slot 1 and the new one takes slot 0. The script therefore gets
    // 0 as the result, not the -1 it passed.
    AdvBgmChooseSlot(s);
    n = 0;
  }
  AdvBgmVacate(s, n);
  AdvBgmSlot& slot = s.bgm[n];
  slot.lFile = file;
  slot.dwFlags = flags;
  // Here a flag decides whether the three parameters count; bgm_load decides it by their values.
  slot.params[0] = static_cast<int32_t>(flags & ADV_BGM_USE_PARAMS);
  slot.params[1] = p1, slot.params[2] = p2, slot.params[3] = p3;
  slot.lUserVolume = 100;
  char name[ADV_SOUND_NAME];
  take_name(ctx, slot, file, name);
  slot.hSound = AdvSoundLoad(ctx, name, ADV_SOUND_TYPE_BGM, 0.0f, slot.params);
  AdvBgmSlot& other = s.bgm[1 - n];
  // If the load returns the handle that the other slot already holds, that slot gives up its
  // record. Otherwise two slots would own one sound, and releasing either would end both.
  if (slot.hSound && other.hSound == slot.hSound) std::memset(&other, 0, sizeof other);
  fade = AdvSoundSkipFade(ctx, fade);
  KuvSoundPlayFade(slot.hSound, static_cast<int32_t>(flags & ADV_BGM_LOOP), fade_in_time(flags, fade));
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "bgm_play  %d, %s, %d, %d, %d, %d, %d", n, name, static_cast<int>(flags),
                 fade, p1, p2, p3);
  AdvSetResult(ctx, n);
  return 1;
}

// Begins the stop but keeps the handle, so that AdvBgmUpdate can release the sound once it no
// longer plays. Clearing lFile already marks the slot as stopped for get_bgm_filename and for the
// snapshot.
void stop_slot(AdvBgmSlot& slot, int32_t fade) {
  if (slot.hSound) {
    KuvSoundSetReserved(ADV_SOUND_TYPE_BGM, slot.hSound, 0);
    const bool fading_out = KuvSoundGetState(slot.hSound) == KUV_SOUND_FADING_OUT;
    // A piece already fading out keeps its own fade, so a second stop does not start the fade
    // again. A time of 0 still goes through and cuts it off.
    if (!(fading_out && fade != 0)) KuvSoundStopFade(slot.hSound, fade);
  }
  slot.lFile = 0;
}

int CmdBgmStop(AdvContext* ctx) {
  AdvArgs args(ctx);
  const int32_t n = args.Int();
  const int32_t fade = AdvSoundSkipFade(ctx, args.Int());
  if (!slot_ok(n, true)) return 0;
  AdvSoundState& s = sound(ctx);
  // -1 stops both slots, slot 1 first; the shared call below then takes slot 0.
  if (n == -1) {
    AdvBgmSlot& second = s.bgm[1];
    KuvSoundSetReserved(ADV_SOUND_TYPE_BGM, second.hSound, 0);
    const bool fading_out = KuvSoundGetState(second.hSound) == KUV_SOUND_FADING_OUT;
    if (KuvSoundPlayIs(second.hSound) && (!fading_out || fade == 0)) KuvSoundStopFade(second.hSound, fade);
    second.lFile = 0;
  }
  stop_slot(s.bgm[n == -1 ? 0 : n], fade);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "bgm_stop  %d, %d", n, fade);
  return 1;
}

// This and the other plain volume commands pass a volume index and a trace format to shared
// handlers; the operand and the result are dealt with there.
int CmdBgmSetVolume(AdvContext* ctx) { return AdvVolumeSetCommand(ctx, ADV_VOLUME_BGM, "bgm_set_volume  %d"); }

int CmdBgmGetVolume(AdvContext* ctx) { return AdvVolumeGetCommand(ctx, ADV_VOLUME_BGM, "[%d] bgm_get_volume"); }

int CmdBgmGetAutoVolume(AdvContext* ctx) {
  // The stored level is reported even while the auto volume is switched off.
  const int32_t v = sound(ctx).config.lBgmAutoLevel;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "[%d] bgm_get_auto_volume", v);
  AdvSetResult(ctx, v);
  return 1;
}

int CmdBgmSetVolumeUsers(AdvContext* ctx) {
  AdvArgs args(ctx);
  const int32_t n = args.Int();
  const int32_t target = args.Int();
  const int32_t time = args.Int();
  if (!slot_ok(n, false)) return 0;
  AdvBgmSlot& slot = sound(ctx).bgm[n];
  // Folding has to come before the delta is computed. If a running fade has reached 60 and the new
  // target is 80, the delta is 20 and the volume moves on from 60 without a jump.
  AdvBgmFadeFold(slot);
  slot.dwFlags |= ADV_BGM_FADING;
  slot.lFadeDelta = adv::WrapSub(target, slot.lUserVolume);
  // While the skip word is set the fade gets no duration, so the step below finishes it at once
  // and the target applies immediately.
  slot.dwFadeTime = AdvSkipWord(ctx) ? 0 : static_cast<uint32_t>(time);
  slot.dwFadeStart = KuvtimeGetTime();
  // The first step is taken here, so a fade without duration does not wait for the next update,
  // and a held slot, which AdvBgmUpdate passes over, still gets a volume.
  AdvBgmFadeStep(slot);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "bgm_set_volume_users  %d, %d, %d", n, target, time);
  return 1;
}

int CmdBgmSetAutoVolume(AdvContext* ctx) {
  AdvArgs args(ctx);
  const int32_t on = args.Int();
  const int32_t level = args.Int();
  AdvSoundConfig& c = sound(ctx).config;
  c.bBgmAutoVolume = on;
  c.lBgmAutoLevel = level;
  // Switching off sends the normal volume directly, because AdvBgmAutoVolume does nothing once the
  // switch is 0 and would leave a lowered BGM lowered. Switching on sends nothing here.
  if (on == 0) AdvSoundSendVolume(c, ADV_VOLUME_BGM);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "bgm_set_auto_volume %d, %d", on, level);
  return 1;
}

int CmdBgmPause(AdvContext* ctx) {
  AdvArgs args(ctx);
  int32_t n = args.Int();
  const int32_t on = args.Int();
  const int32_t fade = args.Int();
  if (!slot_ok(n, true)) return 0;
  AdvSoundState& s = sound(ctx);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "bgm_pause %d, %d, %d", n, on, fade);
  if (n == -1) {
    AdvBgmSlot& second = s.bgm[1];
    // With -1 a piece still playing in slot 1, such as the outgoing half of a crossfade, is ended
    // instead of paused. Only slot 0 then follows the request.
    if (KuvSoundPlayIs(second.hSound)) {
      KuvSoundRelease(second.hSound);
      second.hSound = 0;
    }
    n = 0;
  }
  AdvBgmSlot& slot = s.bgm[n];
  // The flag is compared with the request first, so pausing twice or resuming a running piece
  // reaches the platform only once. Any non-zero operand means pause.
  const bool paused = (slot.dwFlags & ADV_BGM_PAUSED) != 0;
  if (paused && on == 0) {
    slot.dwFlags &= ~ADV_BGM_PAUSED;
    KuvSoundPause(slot.hSound, 0, fade);
  } else if (!paused && on != 0) {
    slot.dwFlags |= ADV_BGM_PAUSED;
    KuvSoundPause(slot.hSound, 1, fade);
  }
  return 1;
}

int CmdGetBgmFilename(AdvContext* ctx) {
  AdvArgs args(ctx);
  const int32_t n = args.Int();
  if (!slot_ok(n, false)) {
    // A refused slot still gives the script a defined 0, the same value as a stopped slot.
    AdvSetResult(ctx, 0);
    return 0;
  }
  const int32_t file = sound(ctx).bgm[n].lFile;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "[%d]get_bgm_filename %d", file, n);
  AdvSetResult(ctx, file);
  return 1;
}

// Prepares a piece without starting it; bgm_play2 starts it later from the same slot. The slot's
// previous sound is released at once, with no chance to finish a fade in the other slot.
int CmdBgmLoad(AdvContext* ctx) {
  AdvArgs args(ctx);
  const int32_t n = args.Int();
  const int32_t file = args.Int();
  const int32_t p1 = args.Int(), p2 = args.Int(), p3 = args.Int();
  if (!slot_ok(n, false)) return 0;
  AdvBgmSlot& slot = sound(ctx).bgm[n];
  KuvSoundRelease(slot.hSound);
  std::memset(&slot, 0, sizeof slot);
  slot.lFile = file;
  // One non-zero parameter is enough to mark them as in use: 0, 0, 5 gives 1, and 0, 0, 0 gives 0.
  slot.params[0] = (p1 || p2 || p3) ? 1 : 0;
  slot.params[1] = p1, slot.params[2] = p2, slot.params[3] = p3;
  // The held flag keeps AdvBgmUpdate, AdvBgmChooseSlot and the start after a snapshot load away
  // from the silent piece.
  slot.dwFlags = ADV_BGM_HELD;
  slot.lUserVolume = 100;
  char name[ADV_SOUND_NAME];
  take_name(ctx, slot, file, name);
  slot.hSound = AdvSoundLoad(ctx, name, ADV_SOUND_TYPE_BGM, 0.0f, slot.params);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "bgm_load %d, %s, %d, %d, %d", n, name, p1, p2, p3);
  AdvSetResult(ctx, n);
  return 1;
}

int CmdBgmPlay2(AdvContext* ctx) {
  AdvArgs args(ctx);
  const int32_t n = args.Int();
  const uint32_t flags = static_cast<uint32_t>(args.Int());
  const int32_t fade = AdvSoundSkipFade(ctx, args.Int());
  if (!slot_ok(n, false)) return 0;
  AdvBgmSlot& slot = sound(ctx).bgm[n];
  // The flags are replaced, not merged. This normally drops the held flag set by bgm_load, so
  // updates watch the slot again, and it also ends the record of a pause or of a running volume
  // fade. File, parameters and user volume stay.
  slot.dwFlags = flags;
  KuvSoundPlayFade(slot.hSound, static_cast<int32_t>(flags & ADV_BGM_LOOP), fade_in_time(flags, fade));
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "bgm_play2  %d, %d, %d", n, static_cast<int>(flags), fade);
  AdvSetResult(ctx, n);
  return 1;
}

int CmdSetMasterVolume(AdvContext* ctx) {
  return AdvVolumeSetCommand(ctx, ADV_VOLUME_MASTER, "set_master_volume %d");
}

int CmdGetMasterVolume(AdvContext* ctx) {
  return AdvVolumeGetCommand(ctx, ADV_VOLUME_MASTER, "[%d] get_master_volume");
}

int CmdMuteMasterVolume(AdvContext* ctx) {
  return AdvVolumeMuteCommand(ctx, ADV_VOLUME_MASTER, "mute_master_volume %d");
}

int CmdBgmMute(AdvContext* ctx) { return AdvVolumeMuteCommand(ctx, ADV_VOLUME_BGM, "bgm_mute %d"); }

int CmdMuteBgmAutoVolume(AdvContext* ctx) {
  AdvArgs args(ctx);
  const int32_t on = args.Int();
  // The flag is stored inverted, as a factor for AdvBgmAutoVolume: muting stores 0. Nothing is
  // sent here, so the change is heard when the lowered volume is next computed.
  sound(ctx).config.bBgmAutoAudible = on ? 0 : 1;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "mute_bgm_auto_volume %d", on);
  return 1;
}

int CmdGetBgmStatus(AdvContext* ctx) {
  AdvArgs args(ctx);
  int32_t channel = args.Int();
  if (channel == -1) channel = KuvSoundGetNowChannel();
  // This catches both a missing current channel and a negative operand other than -1, before the
  // platform is asked.
  if (channel < 0) {
    KuvDebugPrintf(KUV_LOG_TRACE, 0, "[-1] get_bgm_status");
    AdvSetResult(ctx, -1);
    return 1;
  }
  const int32_t status = KuvSoundGetStatus(channel);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "[%d] get_bgm_status", status);
  AdvSetResult(ctx, status);
  return 1;
}

// Selectors from 0 up are passed to the platform with the channel number; -1, -2 and -3 read the
// slot's own handle, file and flags. Other negative selectors give -1, which callers cannot tell
// from a value of -1.
int32_t bgm_pos(const AdvBgmSlot& slot, int32_t n, int32_t selector) {
  if (selector >= 0) return KuvSoundGetParam(n, selector);
  switch (selector) {
    case -1: return static_cast<int32_t>(slot.hSound);
    case -2: return slot.lFile;
    case -3: return static_cast<int32_t>(slot.dwFlags);
    default: return -1;
  }
}

int CmdGetBgmPos(AdvContext* ctx) {
  AdvArgs args(ctx);
  int32_t n = args.Int();
  const int32_t selector = args.Int();
  if (n == -1) n = KuvSoundGetNowChannel();
  int32_t result = -1;
  // The range is checked after -1 has been replaced, since the current channel comes from the
  // platform and may lie beyond the slot array.
  if (n >= ADV_BGM_SLOTS) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "error get_bgm_pos ch over [%d]", n);
  } else if (n >= 0) {
    result = bgm_pos(sound(ctx).bgm[n], n, selector);
  }
  if (selector != 3) KuvDebugPrintf(KUV_LOG_TRACE, 0, "[%d] get_bgm_pos %d", result, selector);
  AdvSetResult(ctx, result);
  return 1;
}

int CmdGetBgmCh(AdvContext* ctx) {
  const int32_t channel = KuvSoundGetNowChannel();
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "[%d] get_bgm_ch", channel);
  AdvSetResult(ctx, channel);
  return 1;
}

int CmdSoundReadReg(AdvContext* ctx) {
  AdvArgs args(ctx);
  const int32_t type = args.Int();
  const int32_t channel = args.Int();
  const int32_t number = args.Int();
  // Bad operands are logged and leave this 0 in place; the trace line and the result still follow.
  int32_t result = 0;
  if (channel < 0) KuvDebugPrintf(KUV_LOG_ERROR, 0, "error sound_read_reg ch ? [%d]", channel);
  else if (number < 0) KuvDebugPrintf(KUV_LOG_ERROR, 0, "error sound_read_reg no ? [%d]", number);
  else result = KuvSoundGetParamByType(type, channel, number);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "[%d] sound_read_reg type=%d, ch=%d, no=%d", result, type, channel, number);
  AdvSetResult(ctx, result);
  return 1;
}

// The handle of script channel CHANNEL of a script sound type, or null past its range.
const uint32_t* channel_handle(const AdvSoundState& s, int32_t type, int32_t channel) {
  // Only the upper bound is tested, so a caller has to rule out negative channels first. The limit
  // differs by type, which is why each case has its own.
  switch (type) {
    case 1: return channel < ADV_VOICE_CHANNELS ? &s.voice[channel].hSound : nullptr;
    case 2: return channel < ADV_BGV_SLOTS ? &s.bgv[channel].hSound : nullptr;
    case 3: return channel < ADV_BGM_SLOTS ? &s.bgm[channel].hSound : nullptr;
    case 4: return channel < ADV_SE_CHANNELS ? &s.se[channel].hSound : nullptr;
    default: return nullptr;
  }
}

int CmdSoundChToKuvCh(AdvContext* ctx) {
  AdvArgs args(ctx);
  const int32_t type = args.Int();
  const int32_t channel = args.Int();
  if (channel < 0) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "error sound_ch_to_kuv_ch ch ? [%d]", channel);
    // A negative channel gives 0, whereas an unknown type, a channel past its range or a slot
    // without a sound gives -1.
    AdvSetResult(ctx, 0);
    return 1;
  }
  int32_t result = -1;
  uint32_t handle = 0;
  if (const uint32_t* h = channel_handle(sound(ctx), type, channel)) {
    handle = *h;
    // A handle counts when one of its top four bits is set, and its low four bits are the channel:
    // 0x30000005 gives 5, while 0 leaves -1.
    if (handle & 0xF0000000u) result = static_cast<int32_t>(handle & 0xF);
  } else if (type >= 1 && type <= 4) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "error sound_ch_to_kuv_ch over ch, type=%d, ch=%d", type, channel);
  }
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "[%d] sound_ch_to_kuv_ch type=%d, ch=%d", static_cast<int>(handle), type,
                 channel);
  AdvSetResult(ctx, result);
  return 1;
}

// Binds each command code to its name and handler. The codes are what compiled scripts contain, so
// a row can move but its number must stay with its handler.
const AdvCommandEntry kCommands[] = {
    {0x040000, "bgm_play", CmdBgmPlay},
    {0x040001, "bgm_stop", CmdBgmStop},
    {0x040002, "bgm_set_volume", CmdBgmSetVolume},
    {0x040003, "bgm_get_volume", CmdBgmGetVolume},
    {0x040004, "bgm_get_auto_volume", CmdBgmGetAutoVolume},
    {0x040005, "bgm_set_volume_users", CmdBgmSetVolumeUsers},
    {0x040006, "bgm_set_auto_volume", CmdBgmSetAutoVolume},
    {0x040007, "bgm_pause", CmdBgmPause},
    {0x040008, "get_bgm_filename", CmdGetBgmFilename},
    {0x040009, "bgm_load", CmdBgmLoad},
    {0x04000a, "bgm_play2", CmdBgmPlay2},
    {0x04000b, "set_master_volume", CmdSetMasterVolume},
    {0x04000c, "get_master_volume", CmdGetMasterVolume},
    {0x04000d, "mute_master_volume", CmdMuteMasterVolume},
    {0x04000e, "bgm_mute", CmdBgmMute},
    {0x04000f, "mute_bgm_auto_volume", CmdMuteBgmAutoVolume},
    {0x040010, "get_bgm_status", CmdGetBgmStatus},
    {0x040011, "get_bgm_pos", CmdGetBgmPos},
    {0x040012, "get_bgm_ch", CmdGetBgmCh},
    {0x040013, "sound_read_reg", CmdSoundReadReg},
    {0x040014, "sound_ch_to_kuv_ch", CmdSoundChToKuvCh},
};
// Must follow the table it takes; its constructor runs during static initialisation.
const AdvCommandRegistration kRegistration(kCommands);

}  // namespace
