// Sound effects: the 16 channels, the SE info table, the per-channel parameters, the SE wait and
// the SE piece of the snapshot.
#pragma once
#include <cstdint>

#include "platform/api.h"
#include "sound/sound_state.h"
#include "util/bytes.h"

struct AdvContext;

// The channel volume after a load (NAME given: the SE info table decides first) or before a
// play (NAME null: the channel's own parameters).
void AdvSeVolumeApply(AdvSoundState& state, KuvHandle handle, const char* name);
// The channel's parameters applied to its sound.
void AdvSeChannelParamApply(AdvSoundState& state, int channel);
// The load gain a channel's parameter volume gives (0: none).
float AdvSeParamGain(const AdvSeChannelParam& param);
// The SE wait poll: 0 when no wait is pending, else 1 (the command then returns at once).
int AdvSeWaitUpdate(AdvContext* context);
// Registers a wait for CHANNEL unless a scene or history skip runs: the script point moves back
// over the call and input is blocked until the wait ends. Returns whether it was registered.
bool AdvSeWaitStart(AdvContext* context, int channel);

// 1396 bytes: pending pan, SE info table, channel parameters, channels.
void AdvSeStateSave(AdvContext* context, AdvSnapshotAppend append);
// Looping and held sounds come back (loops fade in over 2 s); one-shot sounds do not.
void AdvSeStateLoad(AdvContext* context, adv::ByteReader& in);
