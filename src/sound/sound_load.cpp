/*
 * Turns script-level sound requests into platform calls: base names become loaded handles,
 * percentages become volumes, screen positions become pans. The volume commands read their
 * argument, change the shared AdvSoundConfig and then send the result to the platform, so the
 * stored value outlives a mute. Loading and fades both consult the skip word first, which lets a
 * skipped scene avoid file work and shorten its fades. The name, operand and wait helpers at the
 * end keep no state of their own.
 */
#include "sound/sound_load.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "core/context.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/sound.h"
#include "platform/task.h"
#include "script/command.h"
#include "script/interpreter.h"
#include "script/operands.h"
#include "script/script_tables.h"
#include "ui/button.h"
#include "util/int32.h"
#include "util/sjis.h"

namespace {

// Tried in this order, so the .ogg wins when both files exist.
constexpr const char* kExtensions[] = {".ogg", ".wav"};
constexpr uint32_t kWaitClickKeys = 0x800006;  // left button, Enter, Space

// The platform type each of the seven volumes goes to (-1: the primary volume).
constexpr int32_t kVolumeType[ADV_VOLUME_COUNT] = {-1,
                                                   ADV_SOUND_TYPE_BGM,
                                                   ADV_SOUND_TYPE_VOICE,
                                                   ADV_SOUND_TYPE_BGV,
                                                   ADV_SOUND_TYPE_SE0,
                                                   ADV_SOUND_TYPE_SE1,
                                                   ADV_SOUND_TYPE_SE2};

bool valid_volume(int which) { return which >= 0 && which < ADV_VOLUME_COUNT; }

// Indexes the table unchecked: callers must pass WHICH through valid_volume first.
void send(int which, int32_t value) {
  if (kVolumeType[which] < 0) KuvSoundSetPrimaryVolume(value);
  else KuvSoundSetVolume(value, kVolumeType[which]);
}

KuvHandle load_file(const char* path, int32_t type, float gain, const int32_t* params) {
  if (type == ADV_SOUND_TYPE_SE1 && gain > 1.0f) return KuvSoundLoadEx(path, type, params, gain);
  return KuvSoundLoad(path, type, params);
}

}  // namespace

KuvHandle AdvSoundLoad(AdvContext* context, const char* base, int32_t type, float gain,
                       const int32_t* params) {
  char name[ADV_SOUND_NAME];
  AdvSoundNameCopy(name, base ? base : "");
  // Tested before any file is touched. The reserved BGM handle gets the bare name, without an
  // extension.
  if (AdvSoundSkipHas(context, ADV_SKIP_FAST_BITS))
    return type == ADV_SOUND_TYPE_BGM ? KuvSoundLoadSetReserved(name, type, params) : 0;
  for (const char* extension : kExtensions) {
    // A name holds at most 31 bytes, so with a four-byte extension and the NUL it needs 36 of
    // these 40 bytes and is never truncated.
    char path[ADV_SOUND_NAME + 8];
    std::snprintf(path, sizeof path, "%s%s", name, extension);
    if (KuvHandle h = load_file(path, type, gain, params)) return h;
  }
  if (type != ADV_SOUND_TYPE_VOICE) KuvDebugPrintf(KUV_LOG_ERROR, 0, "sound load error [%s]", name);
  return 0;
}

int32_t AdvSeGroupType(int32_t group) {
  constexpr int32_t kTypes[ADV_SE_GROUPS] = {ADV_SOUND_TYPE_SE0, ADV_SOUND_TYPE_SE1, ADV_SOUND_TYPE_SE2};
  return group >= 0 && group < ADV_SE_GROUPS ? kTypes[group] : -1;
}

void AdvSoundSendVolume(const AdvSoundConfig& config, int which) {
  if (!valid_volume(which)) return;
  send(which, config.lVolume[which] * config.bAudible[which]);
}

int32_t AdvChannelVolume(int64_t percent) {
  // The 64-bit product cannot overflow for any 32-bit percent. 150 gives 15000 and is held to
  // 10000; -5 gives -500 and becomes 0.
  const int64_t v = percent * 100;
  return v < 0 ? 0 : v > 10000 ? 10000 : static_cast<int32_t>(v);
}

void AdvSoundSetVolume(AdvSoundConfig& config, int which, int32_t percent) {
  if (!valid_volume(which)) return;
  // Stored even while the volume is muted: 70 is kept as 7000, the send multiplies it by the flag
  // 0, and a later unmute brings 7000 into effect.
  config.lVolume[which] = adv::WrapMul(percent, 100);
  AdvSoundSendVolume(config, which);
}

void AdvSoundMute(AdvSoundConfig& config, int which, int32_t on) {
  if (!valid_volume(which)) return;
  // Only the flag changes; lVolume stays, which is what unmuting sends again.
  config.bAudible[which] = on ? 0 : 1;
  send(which, on ? 0 : config.lVolume[which]);
}

int32_t AdvSoundGetVolume(const AdvSoundConfig& config, int which) {
  if (!valid_volume(which)) return 0;
  // Reports the stored volume whether or not it is muted. The division drops fractions: 7000 gives
  // 70, 5050 gives 50.
  return config.lVolume[which] * 100 / 10000;
}

int AdvVolumeSetCommand(AdvContext* context, int which, const char* trace) {
  AdvArgs args(context);
  AdvSoundConfig& c = context->sound.config;
  AdvSoundSetVolume(c, which, args.Int());
  // WHICH must be a valid volume here, because the trace reads the array directly.
  KuvDebugPrintf(KUV_LOG_TRACE, 0, trace, c.lVolume[which]);
  return 1;
}

int AdvVolumeGetCommand(AdvContext* context, int which, const char* trace) {
  const int32_t v = AdvSoundGetVolume(context->sound.config, which);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, trace, v);
  AdvSetResult(context, v);
  return 1;
}

int AdvVolumeMuteCommand(AdvContext* context, int which, const char* trace) {
  AdvArgs args(context);
  const int32_t on = args.Int();
  AdvSoundMute(context->sound.config, which, on);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, trace, on);
  return 1;
}

int32_t AdvScreenWidth() {
  KuvInitParams params{};
  KuvGetSystemParameters(&params);
  return params.render_width;
}

int32_t AdvSoundPanFromX(const AdvSoundState& state, int32_t x) {
  const int32_t range = state.config.lAutopanRange;
  const int32_t width = AdvScreenWidth();
  if (x < 0) return -range;
  if (x > width) return range;
  // With width 0 only x = 0 gets this far, since other positions already returned an edge pan. The
  // test keeps 0 / 0 out of the float division.
  if (width <= 0) return 0;  // no screen yet: the centre
  // Maps 0..width linearly onto -range..range. With width 1280 and range 3000, x = 320 gives 0.25
  // * 6000 - 3000 = -1500.
  const float pan = static_cast<float>(x) / static_cast<float>(width) * (2.0f * static_cast<float>(range)) -
                    static_cast<float>(range);
  return static_cast<int32_t>(pan);
}

int32_t AdvSoundPanFromSlot(const AdvSoundState& state, int32_t step) {
  // Whole pixels per step: width 1280 gives 64, so step 10 is x = 640, the centre. Steps outside
  // 0..20 are placed one unit beyond the screen, which AdvSoundPanFromX turns into a full edge
  // pan.
  const int32_t unit = AdvScreenWidth() / 20;
  int32_t x;
  if (step < 0) x = -unit;
  else if (step > 20) x = AdvScreenWidth() + unit;
  else x = step * unit;
  return AdvSoundPanFromX(state, x);
}

bool AdvSoundSkipHas(AdvContext* context, int32_t bits) { return (AdvSkipWord(context) & bits) != 0; }

int32_t AdvSoundSkipFade(AdvContext* context, int32_t ms) {
  // Any bit of the skip word counts here, not just the fast bits that stop loading.
  if (AdvSkipWord(context) == 0) return ms;
  // 1000 ms becomes 62, and times below 16 ms become 0.
  return static_cast<int32_t>(static_cast<uint32_t>(ms) >> 4);
}

void AdvSoundNameCopy(char (&dst)[ADV_SOUND_NAME], const char* src) {
  AdvSjisCopyCut(dst, ADV_SOUND_NAME, src);
}

bool AdvSoundPrefixIs(const char* name, const char* prefix) {
  // The bound keeps the scan inside a 32-byte name field. An empty prefix gives n = 0, and
  // comparing zero bytes always matches.
  const size_t n = strnlen(prefix, ADV_SOUND_NAME);
  return std::strncmp(name, prefix, n) == 0;
}

bool AdvSoundPrefixIsNoCase(const char* name, const char* prefix) {
  const size_t n = strnlen(prefix, ADV_SOUND_NAME);
  return strncasecmp(name, prefix, n) == 0;
}

bool AdvSoundIsStringOperand(int32_t operand) {
  const uint32_t v = static_cast<uint32_t>(operand);
  return v != ADV_OPERAND_NONE && (v & ADV_OPERAND_STRING_BIT) != 0;
}

void AdvSoundOperandName(AdvContext* context, char (&dst)[ADV_SOUND_NAME], int32_t operand,
                         const char* name_copy) {
  // name_copy is read only on this path, so it may be stale for a plain file operand.
  if (AdvSoundIsStringOperand(operand)) {
    AdvSoundNameCopy(dst, name_copy);
    return;
  }
  AdvGetFileName(context, dst, static_cast<uint32_t>(operand), true);
}

bool AdvSoundWaitClick(AdvContext* context) {
  // In release mode the wait takes its keys from the pull state instead of the push state,
  // following the buttons' setting.
  const uint32_t keys = context->buttons.bReleaseMode ? KuvInputGetKeyPull() : KuvInputGetKeyPush();
  return (keys & kWaitClickKeys) != 0;
}

void AdvSoundWaitGuard(AdvContext* context) { AdvButtonGuardSet(context, 0xFFFFFFFFu); }
