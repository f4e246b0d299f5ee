// Group 0x0d: background voices.
#include <cstring>
#include <string>

#include "core/context.h"
#include "platform/log.h"
#include "platform/sound.h"
#include "script/command.h"
#include "script/interpreter.h"
#include "script/operands.h"
#include "sound/sound_load.h"
#include "sound/voice.h"

namespace {

// Lets scripts drive a fixed set of voice slots, which live in the context's sound state and each
// hold a sound handle, flags and a pause state. A slot command reads its operands in script order,
// checks the slot number, changes the slots it names and logs what it did; a refused number
// returns 0 before a slot is touched. A non-null handle marks a slot as taken, so stop and pause
// work on whatever play left there. Volume and mute pass straight to shared helpers with
// ADV_VOLUME_BGV.
AdvSoundState& sound(AdvContext* ctx) { return ctx->sound; }

// A slot argument: 0..7, or -1 where ALLOW_ALL; anything else is logged and refused.
bool slot_ok(const char* command, int32_t slot, bool allow_all) {
  // The cast turns negative numbers into huge ones, so one comparison covers both ends: -2 becomes
  // 4294967294 and fails, and -1 passes only through the second test.
  if (static_cast<uint32_t>(slot) < ADV_BGV_SLOTS || (allow_all && slot == -1)) return true;
  KuvDebugPrintf(KUV_LOG_ERROR, 0, "%s : out of range [%d]", command, slot);
  return false;
}

bool selected(int32_t slot, int i) { return slot == -1 || slot == i; }

// Clears only the leading ADV_BGV_CLEARED_BYTES, so the field order of AdvBgvSlot decides what a
// stop resets. Replacing a sound in bgv_play wipes the whole slot instead.
void clear_head(AdvBgvSlot& slot) { std::memset(&slot, 0, ADV_BGV_CLEARED_BYTES); }

// With no slot free the answer is 0, so bgv_play with -1 then replaces the voice in slot 0.
int first_empty_slot(const AdvSoundState& s) {
  for (int i = 0; i < ADV_BGV_SLOTS; ++i)
    if (!s.bgv[i].hSound) return i;
  return 0;
}

int CmdBgvPlay(AdvContext* ctx) {
  AdvArgs args(ctx);
  int32_t n = args.Int();
  const int32_t file = args.Int();
  const uint32_t flags = static_cast<uint32_t>(args.Int());
  const int32_t fade = args.Int();
  if (!slot_ok("bgv_play", n, true)) return 0;
  AdvSoundState& s = sound(ctx);
  if (n == -1) n = first_empty_slot(s);
  AdvBgvSlot& slot = s.bgv[n];
  if (slot.hSound) {
    // Release comes before the memset, which would otherwise lose the handle.
    KuvSoundRelease(slot.hSound);
    std::memset(&slot, 0, sizeof slot);
  }
  slot.lFile = file;
  slot.dwFlags = flags;
  char name[ADV_SOUND_NAME];
  AdvGetFileName(ctx, name, static_cast<uint32_t>(file), true);
  slot.hSound = AdvSoundLoad(ctx, name, ADV_SOUND_TYPE_BGV, 0.0f, nullptr);
  if (slot.hSound) {
    const int32_t loop = static_cast<int32_t>(flags & 1);
    // Bit 0 loops and bit 2 asks for a fade-in: flags 5 loops with a fade, flags 1 loops without
    // one. An active voice skip drops the fade too.
    if ((flags & 4) && !AdvSoundSkipHas(ctx, ADV_SKIP_VOICE_BITS)) KuvSoundPlayFade(slot.hSound, loop, fade);
    else KuvSoundPlay(slot.hSound, loop);
  }
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "bgv_play %d, %s, %d, %d", n, name, static_cast<int>(flags), fade);
  // Reports the slot really used, which a script that passed -1 needs for later commands. It is
  // set even when the load failed and the slot still counts as empty.
  AdvSetResult(ctx, n);
  return 1;
}

int CmdBgvStop(AdvContext* ctx) {
  AdvArgs args(ctx);
  const int32_t n = args.Int();
  int32_t fade = args.Int();
  if (!slot_ok("bgv_stop", n, true)) return 0;
  AdvSoundState& s = sound(ctx);
  // A fade is dropped when this volume is not audible, and below while skipping; the sound is then
  // released at once.
  if (s.config.bAudible[ADV_VOLUME_BGV] != 1) fade = 0;
  const bool fade_out = fade != 0 && AdvSkipWord(ctx) == 0;
  for (int i = 0; i < ADV_BGV_SLOTS; ++i) {
    if (!selected(n, i)) continue;
    AdvBgvSlot& slot = s.bgv[i];
    if (!slot.hSound) {
      clear_head(slot);
      continue;
    }
    slot.dwFlags &= ~1u;
    if (fade_out) {
      // A fading sound keeps its handle, so the slot stays taken after this command returns.
      // Dropping the key flag ends its tie to the auto-volume key.
      slot.bKeySet = 0;
      KuvSoundStopFade(slot.hSound, fade);
    } else {
      KuvSoundRelease(slot.hSound);
      clear_head(slot);
    }
  }
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "bgv_stop  %d, %d", n, fade);
  return 1;
}

int CmdBgvEnable(AdvContext* ctx) {
  AdvArgs args(ctx);
  const int32_t n = args.Int();
  const int32_t on = args.Int();
  if (!slot_ok("bgv_enable", n, true)) return 0;
  for (int i = 0; i < ADV_BGV_SLOTS; ++i)
    if (selected(n, i)) sound(ctx).bgv[i].bEnable = on;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "bgv_enable %d, %d", n, on);
  return 1;
}

int CmdBgvPause(AdvContext* ctx) {
  AdvArgs args(ctx);
  const int32_t n = args.Int();
  const int32_t on = args.Int();
  const int32_t fade = args.Int();
  if (!slot_ok("bgv_pause", n, true)) return 0;
  for (int i = 0; i < ADV_BGV_SLOTS; ++i) {
    AdvBgvSlot& slot = sound(ctx).bgv[i];
    // Empty slots and slots already in the wanted state are passed over, so a repeated pause does
    // not start another fade.
    if (!selected(n, i) || !slot.hSound || slot.bPaused == on) continue;
    slot.bPaused = on;
    KuvSoundPause(slot.hSound, on ? 1 : 0, fade);
  }
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "bgv_pause %d, %d, %d", n, on, fade);
  return 1;
}

int CmdBgvMute(AdvContext* ctx) { return AdvVolumeMuteCommand(ctx, ADV_VOLUME_BGV, "bgv_mute %d"); }

int CmdSetBgvVolume(AdvContext* ctx) { return AdvVolumeSetCommand(ctx, ADV_VOLUME_BGV, "set_bgv_volume %d"); }

int CmdGetBgvVolume(AdvContext* ctx) { return AdvVolumeGetCommand(ctx, ADV_VOLUME_BGV, "[%d] get_bgv_volume"); }

int CmdSetBgvAutoVolume(AdvContext* ctx) {
  AdvArgs args(ctx);
  const int32_t n = args.Int();
  // The key is checked at its full length: a longer one cut to 31 bytes would match more voices.
  const std::string key = AdvFileNameFull(ctx, static_cast<uint32_t>(args.Int()));
  if (static_cast<uint32_t>(n) >= ADV_BGV_SLOTS) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "set_bgv_auto_volume error : failed ch %d", n);
    return 0;
  }
  // The key must leave room for its terminator: 31 bytes pass, 32 are refused.
  if (key.size() >= ADV_SOUND_NAME) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "set_bgv_auto_volume_key : size over[%s]", key.c_str());
    return 0;
  }
  AdvSoundState& s = sound(ctx);
  AdvBgvSlot& slot = s.bgv[n];
  AdvSoundNameCopy(slot.szKey, key.c_str());
  slot.bKeySet = 1;
  for (int i = 0; i < ADV_VOICE_LIST_CHANNELS; ++i) {
    const AdvVoiceChannel& ch = s.voice[i];
    // The key is compared as a prefix without regard to case. If a matching voice is already
    // loaded in a channel, the slot is paused right away; one match is enough, hence the break.
    if (ch.hSound && AdvSoundPrefixIsNoCase(ch.szName, slot.szKey)) {
      KuvSoundPause(slot.hSound, 1, 100);
      break;
    }
  }
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "set_bgv_auto_volume %d, %s", n, key.c_str());
  return 1;
}

const AdvCommandEntry kCommands[] = {
    {0x0d0008, "bgv_play", CmdBgvPlay},
    {0x0d0009, "bgv_stop", CmdBgvStop},
    {0x0d000a, "bgv_enable", CmdBgvEnable},
    {0x0d0013, "bgv_pause", CmdBgvPause},
    {0x0d0014, "bgv_mute", CmdBgvMute},
    {0x0d0015, "set_bgv_volume", CmdSetBgvVolume},
    {0x0d0016, "get_bgv_volume", CmdGetBgvVolume},
    {0x0d0017, "set_bgv_auto_volume", CmdSetBgvAutoVolume},
};
// Objects in one file are initialised from top to bottom, so the table has to stand above the
// object that takes it.
const AdvCommandRegistration kRegistration(kCommands);

}  // namespace
