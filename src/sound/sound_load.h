// The shared pieces of the sound commands: loading by base name, the script volumes on the
// platform's sound types, pans, the skip tests and bounded names.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/api.h"
#include "sound/sound_state.h"

struct AdvContext;

// Loads BASE (".ogg", then ".wav") as TYPE. GAIN counts only for type 4 above 1.0; PARAMS is
// handed to the platform unchanged (or null). During a scene or history skip nothing is loaded:
// a BGM gets a reserved handle, everything else 0. A failure logs "sound load error [%s]"
// (not for voices) and gives 0.
KuvHandle AdvSoundLoad(AdvContext* context, const char* base, int32_t type, float gain,
                       const int32_t* params);

// The platform type of an SE volume group (0, 1, 2 -> 5, 4, 6); -1 for another group.
int32_t AdvSeGroupType(int32_t group);
// Sends volume x audible of one of the seven volumes to its type (the master to the primary
// volume).
void AdvSoundSendVolume(const AdvSoundConfig& config, int which);
// The volume commands' three steps: store percent x 100 and send; mute; report in percent.
void AdvSoundSetVolume(AdvSoundConfig& config, int which, int32_t percent);
// A volume in percent as the channel volume the platform takes: x 100, held inside 0..10000 (a
// negative volume is silent).
int32_t AdvChannelVolume(int64_t percent);
void AdvSoundMute(AdvSoundConfig& config, int which, int32_t on);
int32_t AdvSoundGetVolume(const AdvSoundConfig& config, int which);
// The set, get and mute commands of one volume (bgm, master, voice, bgv): each reads its argument
// or sets its result and traces TRACE with the stored volume, the percent or the flag.
int AdvVolumeSetCommand(AdvContext* context, int which, const char* trace);
int AdvVolumeGetCommand(AdvContext* context, int which, const char* trace);
int AdvVolumeMuteCommand(AdvContext* context, int which, const char* trace);

// Pans with the autopan range R of the settings: x < 0 gives -R, x past the screen width R.
int32_t AdvSoundPanFromX(const AdvSoundState& state, int32_t x);
// Position steps 0 (left edge) .. 10 (centre) .. 20 (right edge).
int32_t AdvSoundPanFromSlot(const AdvSoundState& state, int32_t step);
int32_t AdvScreenWidth();

// Skip tests on the skip word.
enum : int32_t {
  ADV_SKIP_FAST_BITS = 0x30,    // scene or history skip
  ADV_SKIP_VOICE_BITS = 0x35,   // voices are not played
  ADV_SKIP_SE_BITS = 0x05,      // one-shot SE are not played
};
bool AdvSoundSkipHas(AdvContext* context, int32_t bits);
// Fades are divided by 16 while any skip is on.
int32_t AdvSoundSkipFade(AdvContext* context, int32_t ms);

// Copies at most 31 bytes of SRC into a 32-byte name field, NUL-terminated.
void AdvSoundNameCopy(char (&dst)[ADV_SOUND_NAME], const char* src);
// NAME begins with PREFIX (an empty prefix begins every name), compared case-sensitively / ignoring ASCII case.
bool AdvSoundPrefixIs(const char* name, const char* prefix);
bool AdvSoundPrefixIsNoCase(const char* name, const char* prefix);
// The name of a file operand: the record's name copy for a string variable, else the File.dat
// name (access marked).
void AdvSoundOperandName(AdvContext* context, char (&dst)[ADV_SOUND_NAME], int32_t operand,
                         const char* name_copy);
// Whether an operand names a string variable.
bool AdvSoundIsStringOperand(int32_t operand);

// The click that ends an SE or voice wait.
bool AdvSoundWaitClick(AdvContext* context);
// Starts the input guard of a wait: until the wait ends.
void AdvSoundWaitGuard(AdvContext* context);
