// BGM: the two slots, the user-volume fade, the BGM auto volume (lowering while voices speak) and
// the BGM piece of the snapshot.
#pragma once
#include <cstdint>

#include "sound/sound_state.h"
#include "util/bytes.h"

struct AdvContext;

// One step of a slot's user-volume fade.
void AdvBgmFadeStep(AdvBgmSlot& slot);
// Folds a running fade into the user volume as far as it has come (min(time, elapsed)).
void AdvBgmFadeFold(AdvBgmSlot& slot);
// With the BGM auto volume on: the lowered BGM (on) or BGM x audible (off).
void AdvBgmAutoVolume(AdvSoundState& state, bool on);
// Releases and zeroes both slots; type 3 := BGM x audible.
void AdvBgmRelease(AdvContext* context);
// The crossfade slot choice of bgm_play(-1): the playing piece moves to slot 1.
void AdvBgmChooseSlot(AdvSoundState& state);
// Slot N's piece gives way to a new one: stopped and released, so no piece plays without a slot.
// A piece fading out after bgm_stop goes on fading in the other slot when that one is free; a
// handle the other slot shares (the crossfade copy) stays with that slot.
void AdvBgmVacate(AdvSoundState& state, int n);

// 184 bytes: the two slots. A slot that is stopped or fading out is written as zeros; a running
// user-volume fade is written finished.
void AdvBgmStateSave(AdvContext* context, AdvSnapshotAppend append);
// After the load's reset: the slots come back and, unless a history jump is loaded, start looping
// with a 3 s fade-in.
void AdvBgmStateLoad(AdvContext* context, adv::ByteReader& in, bool history_loading);
