// Group 0x05: sound effects.
#include <cstring>

#include "core/context.h"
#include "core/sjis_text.h"
#include "platform/log.h"
#include "platform/sound.h"
#include "script/command.h"
#include "script/interpreter.h"
#include "script/operands.h"
#include "script/script_tables.h"
#include "sound/se.h"
#include "sound/sound_load.h"

namespace {

AdvSoundState& sound(AdvContext* ctx) { return ctx->sound; }

// The unsigned compare also refuses negative numbers: -1 becomes 4294967295.
bool channel_ok(int32_t channel) { return static_cast<uint32_t>(channel) < ADV_SE_CHANNELS; }
bool group_ok(int32_t group) { return static_cast<uint32_t>(group) < ADV_SE_GROUPS; }
bool entry_ok(int32_t entry) { return static_cast<uint32_t>(entry) < ADV_SE_INFOS; }

// A group a command names: refused (logged) outside 0..2.
bool group_named(const char* command, int32_t group) {
  if (group_ok(group)) return true;
  KuvDebugPrintf(KUV_LOG_ERROR, 0, "*** channel error %s [%d]", command, group);
  return false;
}

// Clears the whole record, so the held flag, file and name go together with the sound.
void release(AdvSeChannel& ch) {
  KuvSoundRelease(ch.hSound);
  std::memset(&ch, 0, sizeof ch);
}

// One-shot SE without the skip-play flag stay silent in skip mode and under Ctrl.
bool skipped(AdvContext* ctx, uint32_t flags) {
  return AdvSoundSkipHas(ctx, ADV_SKIP_SE_BITS) && !(flags & (ADV_SE_LOOP | ADV_SE_SKIP_PLAY));
}

// The pending pan serves one sound: it is moved into the channel and reset to 0, so the next sound
// with the pan flag gets 0 unless se_set_pan runs again.
void take_pending_pan(AdvSoundState& s, AdvSeChannel& ch) {
  ch.lPan = s.lPendingSePan;
  s.lPendingSePan = 0;
  KuvSoundSetPanChannel(ch.hSound, ch.lPan);
}

void start(const AdvSeChannel& ch, uint32_t flags, int32_t fade) {
  const int32_t loop = static_cast<int32_t>(flags & ADV_SE_LOOP);
  // The fade time counts only with the fade flag; without it the sound starts at once.
  if (flags & ADV_SE_FADE) KuvSoundPlayFade(ch.hSound, loop, fade);
  else KuvSoundPlay(ch.hSound, loop);
}

// The first channel without a sound; channel 0 (emptied) when all hold one.
int first_free(AdvSoundState& s) {
  for (int i = 0; i < ADV_SE_CHANNELS; ++i)
    if (!s.se[i].hSound) return i;
  release(s.se[0]);
  return 0;
}

void log_message_context(AdvContext* ctx) {
  const AdvTextWindow& w = ctx->textWindow;
  // The precision limits each field to its array size, so printing stops there even when a field
  // has no terminator.
  KuvDebugPrintf(KUV_LOG_ERROR, 0, "name=%.*s / voice=%.*s / %.*s", static_cast<int>(sizeof w.szName),
                 w.szName, static_cast<int>(sizeof w.szVoice), w.szVoice, static_cast<int>(sizeof w.szText),
                 w.szText);
}

int CmdSeLoad(AdvContext* ctx) {
  AdvArgs args(ctx);
  const int32_t file = args.Int();
  const int32_t n = args.Int();
  const int32_t group = args.Int();
  // Checked before the release, so a refused call leaves the channel's present sound alone.
  if (!channel_ok(n) || !group_named("se_load", group)) return 0;
  AdvSoundState& s = sound(ctx);
  AdvSeChannel& ch = s.se[n];
  release(ch);
  char name[ADV_SOUND_NAME];
  AdvGetFileName(ctx, name, static_cast<uint32_t>(file), true);
  ch.lFile = file;
  // The held flag keeps AdvSeUpdate from freeing a sound that is loaded but not yet playing, and
  // makes se_play_ex refuse the channel.
  ch.dwFlags = ADV_SE_HELD;
  ch.lGroup = group;
  // Kept for restore_channel, which rebuilds the file name from lFile and szName together. For
  // other operands szName stays empty after the release above.
  if (AdvSoundIsStringOperand(file)) AdvSoundNameCopy(ch.szName, name);
  ch.hSound = AdvSoundLoad(ctx, name, AdvSeGroupType(group), AdvSeParamGain(s.seParams[n]), nullptr);
  AdvSeVolumeApply(s, ch.hSound, name);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "se_load  %s, %d, %d", name, n, group);
  return 1;
}

int CmdSePlay(AdvContext* ctx) {
  // A waiting se_play is run again by the retry and lands here, so it polls the wait instead of
  // starting the sound a second time.
  if (AdvSeWaitUpdate(ctx)) return 1;
  AdvArgs args(ctx);
  const int32_t n = args.Int();
  const uint32_t flags = static_cast<uint32_t>(args.Int());
  const int32_t fade = args.Int();
  if (!channel_ok(n)) return 0;
  AdvSoundState& s = sound(ctx);
  AdvSeChannel& ch = s.se[n];
  // The script's flags replace the low half while the high half stays: 0x00010005 with flags 0x3
  // becomes 0x00010003.
  ch.dwFlags = flags | (ch.dwFlags & 0xFFFF0000u);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "se_play  %d, %d, %d", n, static_cast<int>(flags), fade);
  // Comes after the flags are stored but before the pan is taken, so a skipped sound leaves the
  // pending pan for the next one.
  if (skipped(ctx, flags)) return 1;
  if (flags & ADV_SE_PAN) take_pending_pan(s, ch);
  // Without a name the SE info table is not consulted; the channel's own parameters apply.
  AdvSeVolumeApply(s, ch.hSound, nullptr);
  s.lSeWaitChannel = 0;
  start(ch, flags, fade);
  if (flags & ADV_SE_WAIT) AdvSeWaitStart(ctx, n);
  return 1;
}

// se_play_ex and se_play_ch_ex: (channel, file, flags, fade, group[, volume, frequency]).
struct PlayRequest {
  int32_t channel, file;
  uint32_t flags;
  int32_t fade, group;
  bool with_params;
  int32_t volume, frequency;
};

// Shared body of both commands: it chooses the channel, sets the result, then loads and starts the
// sound. An ended sound is later freed by AdvSeUpdate, unless the script itself passed the held
// flag.
int PlayEx(AdvContext* ctx, const PlayRequest& r, const char* command) {
  static const AdvSjisText kRefused(u8"[%d]ch 指定したチャンネルは現在使用不可です [se_play_ex]");
  AdvSoundState& s = sound(ctx);
  // -1 is allowed through here as the request for a channel chosen by first_free.
  if (r.channel != -1 && !channel_ok(r.channel)) return 0;
  if (!group_named(command, r.group)) return 0;
  int n = r.channel;
  if (n == -1) {
    n = first_free(s);
  } else if (s.se[n].dwFlags & ADV_SE_HELD) {
    KuvDebugPrintf(r.with_params ? KUV_LOG_TRACE : KUV_LOG_ERROR, 0, kRefused.c_str(), n);
    if (!r.with_params) log_message_context(ctx);
    return 1;
  } else if (s.se[n].hSound) {
    release(s.se[n]);
  }
  AdvSeChannel& ch = s.se[n];
  ch.hSound = 0;
  // Taken whole from the request, unlike se_play, which keeps the high half of the old flags.
  ch.dwFlags = r.flags;
  ch.lPan = 0;
  // Set before the skip test, so the script learns the channel number even when no sound is
  // started.
  AdvSetResult(ctx, n);
  if (skipped(ctx, r.flags)) return 1;
  char name[ADV_SOUND_NAME];
  AdvGetFileName(ctx, name, static_cast<uint32_t>(r.file), true);
  ch.lFile = r.file;
  ch.lGroup = r.group;
  if (AdvSoundIsStringOperand(r.file)) AdvSoundNameCopy(ch.szName, name);
  float gain = 0.0f;
  if (r.with_params) {
    // Stored before AdvSeVolumeApply runs, which reads them from the channel. They stay with the
    // channel after the sound ends, until se_stop clears them or another command changes them.
    s.seParams[n] = {ADV_SE_PARAM_VOLUME | ADV_SE_PARAM_FREQUENCY, r.volume, r.frequency};
    // The load gain is used from 100 upwards: 150 gives 1.5. With 80 the gain stays 0 and the
    // volume acts through the channel parameters alone.
    if (static_cast<uint32_t>(r.volume) >= 100) gain = static_cast<float>(static_cast<uint32_t>(r.volume)) / 100.0f;
  }
  // The handle must be in the channel before the next calls: the pan is set on it, and
  // AdvSeVolumeApply finds the channel by searching for it.
  ch.hSound = AdvSoundLoad(ctx, name, AdvSeGroupType(r.group), gain, nullptr);
  if (r.flags & ADV_SE_PAN) take_pending_pan(s, ch);
  AdvSeVolumeApply(s, ch.hSound, name);
  start(ch, r.flags, r.fade);
  if (r.with_params)
    KuvDebugPrintf(KUV_LOG_TRACE, 0, "se_play_ch_ex [%d]ch  %s, %d, %d, %d, %d, %d", n, name,
                   static_cast<int>(r.flags), r.fade, r.group, r.volume, r.frequency);
  else
    KuvDebugPrintf(KUV_LOG_TRACE, 0, "se_play_ex [%d]ch  %s, %d, %d, %d", n, name, static_cast<int>(r.flags),
                   r.fade, r.group);
  // When no wait is asked for, or a fast skip refuses it, the wait field is left at 0.
  if (!(r.flags & ADV_SE_WAIT) || !AdvSeWaitStart(ctx, n)) s.lSeWaitChannel = 0;
  return 1;
}

// The five arguments both commands start with.
PlayRequest read_play_request(AdvArgs& args) {
  // Zeroed, so se_play_ex leaves with_params false and both parameters 0. One statement per
  // operand keeps the order in which they are taken.
  PlayRequest r{};
  r.channel = args.Int();
  r.file = args.Int();
  r.flags = static_cast<uint32_t>(args.Int());
  r.fade = args.Int();
  r.group = args.Int();
  return r;
}

int CmdSePlayEx(AdvContext* ctx) {
  // The retry of a waiting call ends here, before its operands are read or a channel is chosen.
  if (AdvSeWaitUpdate(ctx)) return 1;
  AdvArgs args(ctx);
  return PlayEx(ctx, read_play_request(args), "se_play_ex");
}

int CmdSePlayChEx(AdvContext* ctx) {
  if (AdvSeWaitUpdate(ctx)) return 1;
  AdvArgs args(ctx);
  PlayRequest r = read_play_request(args);
  // The two extra operands follow the five shared ones, so they must be read after
  // read_play_request.
  r.volume = args.Int();
  r.frequency = args.Int();
  r.with_params = true;
  return PlayEx(ctx, r, "se_play_ch_ex");
}

void stop_channel(AdvContext* ctx, int n, int32_t fade) {
  AdvSoundState& s = sound(ctx);
  AdvSeChannel& ch = s.se[n];
  // Cleared even when the sound only fades out, so a snapshot taken afterwards does not bring a
  // stopped loop back.
  ch.dwFlags &= ~ADV_SE_LOOP;
  // Done before the test for a sound, so stopping an empty channel also resets its volume and
  // frequency parameters.
  s.seParams[n] = {};
  if (!ch.hSound) return;
  // A fade leaves the record in place, and AdvSeUpdate frees the channel once it is silent, unless
  // it is held. Without a fade, or during any skip, the stop is immediate: a held sound stays
  // loaded for the next se_play, and any other is released.
  if (fade != 0 && AdvSkipWord(ctx) == 0) KuvSoundStopFade(ch.hSound, fade);
  else if (ch.dwFlags & ADV_SE_HELD) KuvSoundStop(ch.hSound);
  else release(ch);
}

int CmdSeStop(AdvContext* ctx) {
  AdvArgs args(ctx);
  const int32_t n = args.Int();
  const int32_t fade = args.Int();
  // -1 means all channels; any other number outside the range is refused before a channel is
  // touched.
  if (n != -1 && !channel_ok(n)) return 0;
  for (int i = 0; i < ADV_SE_CHANNELS; ++i)
    if (n == -1 || n == i) stop_channel(ctx, i, fade);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "se_stop  %d, %d", n, fade);
  return 1;
}

int CmdSeSetVolume(AdvContext* ctx) {
  AdvArgs args(ctx);
  const int32_t percent = args.Int();
  const int32_t group = args.Int();
  if (!group_named("se_set_volume", group)) return 0;
  AdvSoundConfig& c = sound(ctx).config;
  // The SE groups follow one another in the volume table, so group 2 is entry ADV_VOLUME_SE0 + 2.
  // The check above keeps the index within them.
  AdvSoundSetVolume(c, ADV_VOLUME_SE0 + group, percent);
  // Logs the value now stored in the table, not the operand.
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "se_set_volume %d", c.lVolume[ADV_VOLUME_SE0 + group]);
  return 1;
}

int CmdSeGetVolume(AdvContext* ctx) {
  AdvArgs args(ctx);
  const int32_t group = args.Int();
  if (!group_named("se_get_volume", group)) return 0;
  return AdvVolumeGetCommand(ctx, ADV_VOLUME_SE0 + group, "[%d] se_get_volume");
}

int CmdSeUnload(AdvContext* ctx) {
  AdvArgs args(ctx);
  const int32_t n = args.Int();
  if (n != -1 && !channel_ok(n)) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "channel error : se_unload [%d]", n);
    return 0;
  }
  // Released during a skip too: a sound left loaded would play on out of the script's reach.
  for (int i = 0; i < ADV_SE_CHANNELS; ++i)
    if ((n == -1 || n == i) && sound(ctx).se[i].hSound) release(sound(ctx).se[i]);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "se_unload %d", n);
  return 1;
}

int CmdSeWait(AdvContext* ctx) {
  // The retried command polls here until the wait ends, then returns without reading the channel
  // again.
  if (AdvSeWaitUpdate(ctx)) return 1;
  AdvArgs args(ctx);
  const int32_t n = args.Int();
  if (!channel_ok(n)) return 0;
  // The return value is not needed: under a fast skip no wait is registered and the script simply
  // goes on.
  AdvSeWaitStart(ctx, n);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "se_wait  %d", n);
  return 1;
}

int CmdSetSeInfo(AdvContext* ctx) {
  AdvArgs args(ctx);
  const int32_t entry = args.Int();
  const uint32_t prefix = static_cast<uint32_t>(args.Int());
  const int32_t volume = args.Int();
  const int32_t enable = args.Int();
  if (!entry_ok(entry)) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "channel error : set_se_info[%d]", entry);
    return 1;
  }
  AdvSeInfo& info = sound(ctx).seInfo[entry];
  // No prefix operand means the entry is released. Its old prefix text stays behind, but with bSet
  // at 0 AdvSeVolumeApply passes over it.
  if (prefix == ADV_OPERAND_NONE) {
    info.bSet = info.bEnable = info.lVolume = 0;
    KuvDebugPrintf(KUV_LOG_TRACE, 0, "set_se_info  relase");
    return 1;
  }
  char name[ADV_SOUND_NAME];
  AdvGetFileName(ctx, name, prefix, false);
  info.bEnable = enable;
  info.bSet = 1;
  info.lVolume = volume;
  // Sounds whose names match this prefix take the entry's volume when they are loaded; those
  // already loaded are not changed here.
  AdvSoundNameCopy(info.szPrefix, name);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "set_se_info  %d, %s, %d, %d", entry, name, volume, enable);
  return 1;
}

// The entry of an SE info command, or null (logged) outside 0..3.
AdvSeInfo* info_entry(AdvContext* ctx, const char* command, int32_t entry) {
  if (entry_ok(entry)) return &sound(ctx).seInfo[entry];
  KuvDebugPrintf(KUV_LOG_ERROR, 0, "channel error : %s[%d]", command, entry);
  return nullptr;
}

int CmdGetSeExVolume(AdvContext* ctx) {
  AdvArgs args(ctx);
  const int32_t entry = args.Int();
  AdvSeInfo* info = info_entry(ctx, "get_se_ex_volume", entry);
  if (!info) return 1;
  if (!info->bSet) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "initialize error : _se_enable [%d]", entry);
    return 1;
  }
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "[%d] get_se_ex_volume %d", info->lVolume, entry);
  AdvSetResult(ctx, info->lVolume);
  return 1;
}

int CmdSetSeExVolume(AdvContext* ctx) {
  AdvArgs args(ctx);
  const int32_t entry = args.Int();
  const int32_t volume = args.Int();
  AdvSeInfo* info = info_entry(ctx, "set_se_ex_volume", entry);
  if (!info) return 1;
  // Setting a volume also turns the entry on, with its prefix left as it stands. An entry released
  // earlier therefore works again with its old prefix.
  info->bSet = 1;
  info->bEnable = 1;
  info->lVolume = volume;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "set_se_ex_volume %d, %d", entry, volume);
  return 1;
}

int CmdSeEnable(AdvContext* ctx) {
  AdvArgs args(ctx);
  const int32_t entry = args.Int();
  const int32_t on = args.Int();
  AdvSeInfo* info = info_entry(ctx, "se_enable", entry);
  if (!info) return 1;
  // The entry has to be set up first, by set_se_info or set_se_ex_volume; otherwise the switch is
  // refused and logged.
  if (!info->bSet) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "initialize error : se_enable [%d]", entry);
    return 1;
  }
  info->bEnable = on;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "se_enable  %d, %d", entry, on);
  return 1;
}

int CmdIsSeEnable(AdvContext* ctx) {
  AdvArgs args(ctx);
  const int32_t entry = args.Int();
  AdvSeInfo* info = info_entry(ctx, "is_se_enable", entry);
  if (!info) return 1;
  if (!info->bSet) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "initialize error : se_enable [%d]", entry);
    // -1 lets the script tell an entry that was never set from one that is switched off, which
    // gives 0.
    AdvSetResult(ctx, -1);
    return 1;
  }
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "[%d] is_se_enable  %d, %d", info->bEnable, info->bEnable, entry);
  AdvSetResult(ctx, info->bEnable);
  return 1;
}

int CmdSeSetPan(AdvContext* ctx) {
  AdvArgs args(ctx);
  AdvSoundState& s = sound(ctx);
  // Nothing sounding is changed: the value waits for the next sound started with the pan flag, so
  // this command has to come before the play command.
  s.lPendingSePan = AdvSoundPanFromSlot(s, args.Int());
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "se_set_pan  %d", s.lPendingSePan);
  return 1;
}

int CmdSeMute(AdvContext* ctx) {
  AdvArgs args(ctx);
  const int32_t on = args.Int();
  const int32_t group = args.Int();
  if (!group_named("se_mute", group)) return 0;
  AdvSoundMute(sound(ctx).config, ADV_VOLUME_SE0 + group, on);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "se_mute %d, %d", on, group);
  return 1;
}

// Turns one of a channel's parameters on with VALUE, or off (flag cleared, value 0).
void set_param(AdvSeChannelParam& p, int32_t flag, int32_t& field, bool on, int32_t value) {
  // FLAG and FIELD must belong together, since AdvSeChannelParamApply uses a value only when its
  // flag is set.
  if (on) {
    p.lFlags |= flag;
    field = value;
  } else {
    p.lFlags &= ~flag;
    field = 0;
  }
}

int CmdSeSetFreq(AdvContext* ctx) {
  AdvArgs args(ctx);
  const int32_t n = args.Int();
  const int32_t frequency = args.Int();
  const int32_t apply = args.Int();
  if (!channel_ok(n)) return 0;
  AdvSoundState& s = sound(ctx);
  AdvSeChannelParam& p = s.seParams[n];
  // 0 or less turns the parameter off, so 0 cannot be stored as a frequency.
  set_param(p, ADV_SE_PARAM_FREQUENCY, p.lFrequency, frequency > 0, frequency);
  // Without APPLY the sound playing now keeps its frequency, and the new one waits until the
  // channel's parameters are next applied.
  if (apply) KuvSoundSetFreq(s.se[n].hSound, frequency);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "se_set_freq  %d, %d", n, frequency);
  return 1;
}

int CmdSeGetChFreq(AdvContext* ctx) {
  AdvArgs args(ctx);
  const int32_t n = args.Int();
  if (!channel_ok(n)) return 0;
  // Asks the platform for the sound's present frequency, which can differ from the stored
  // parameter.
  const int32_t frequency = KuvSoundGetFreq(sound(ctx).se[n].hSound);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "se_get_ch_freq  %d => [%d]", n, frequency);
  AdvSetResult(ctx, frequency);
  return 1;
}

int CmdSeSetChVolume(AdvContext* ctx) {
  AdvArgs args(ctx);
  const int32_t n = args.Int();
  const int32_t volume = args.Int();
  const int32_t apply = args.Int();
  if (!channel_ok(n)) return 0;
  AdvSoundState& s = sound(ctx);
  AdvSeChannelParam& p = s.seParams[n];
  // Here 0 is a real volume (silence), so only negative values turn the parameter off.
  set_param(p, ADV_SE_PARAM_VOLUME, p.lVolume, volume >= 0, volume);
  // Sends all of the channel's active parameters, so a stored frequency is applied again too.
  // After a negative volume the flag is gone, and the sound keeps the volume it has.
  if (apply) AdvSeChannelParamApply(s, n);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "se_set_ch_volume  %d, %d, %d", n, volume, apply);
  return 1;
}

const AdvCommandEntry kCommands[] = {
    {0x050000, "se_load", CmdSeLoad},
    {0x050001, "se_play", CmdSePlay},
    {0x050002, "se_play_ex", CmdSePlayEx},
    {0x050003, "se_stop", CmdSeStop},
    {0x050004, "se_set_volume", CmdSeSetVolume},
    {0x050005, "se_get_volume", CmdSeGetVolume},
    {0x050006, "se_unload", CmdSeUnload},
    {0x050007, "se_wait", CmdSeWait},
    {0x050008, "set_se_info", CmdSetSeInfo},
    {0x050009, "get_se_ex_volume", CmdGetSeExVolume},
    {0x05000a, "set_se_ex_volume", CmdSetSeExVolume},
    {0x05000b, "se_enable", CmdSeEnable},
    {0x05000c, "is_se_enable", CmdIsSeEnable},
    {0x05000d, "se_set_pan", CmdSeSetPan},
    {0x05000e, "se_mute", CmdSeMute},
    {0x05000f, "se_set_freq", CmdSeSetFreq},
    {0x050010, "se_get_ch_freq", CmdSeGetChFreq},
    {0x050011, "se_play_ch_ex", CmdSePlayChEx},
    {0x050012, "se_set_ch_volume", CmdSeSetChVolume},
};
// Constructed during static initialisation, after the table above it in the same file.
const AdvCommandRegistration kRegistration(kCommands);

}  // namespace
