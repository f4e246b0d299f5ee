// Voices: single files and ".mix" lists on channels 0..8, the per-character volumes, autopan,
// the voice_call hooks, the voice wait, background voices and their ducking, and the voice piece
// of the snapshot. The message window reaches the voice road through AdvTextVoiceStart.
#pragma once
#include <cstdint>

#include "platform/api.h"
#include "sound/sound_state.h"
#include "util/bytes.h"

struct AdvContext;

// AdvVoicePlayFile results.
enum { ADV_VOICE_NOT_PLAYED = 0, ADV_VOICE_SKIPPED = 1, ADV_VOICE_PLAYED = 2 };

// Starts the voice of a message (VOICE_OPERAND: a file-name operand, 0x0FFFFFFF none). The
// window's voice name is cleared; a voiced message (also one the character table keeps silent)
// gets its name in the window and the backlog entry and the window's voice bit; returns 1 then,
// 0 when there is no voice.
int AdvTextVoiceStart(AdvContext* context, uint32_t voice_operand);

// Plays NAME on CHANNEL (0..8), or the ".mix" list of that name on channels 0..7. SKIP_CHECK:
// voices are left out while skipping.
int AdvVoicePlayFile(AdvContext* context, int channel, const char* name, int flags, int fade_ms,
                     int skip_check);
// Ends the voice_call hook, releases CHANNEL (-1: 0..7) and, unless it is 8, lets the ducked
// background voices come back.
void AdvVoiceStop(AdvContext* context, int channel);
// Releases and empties channels 0..7.
void AdvVoiceReleaseMessageChannels(AdvContext* context);

// The voice_call hooks of the window's voice name.
void AdvVoiceCallStart(AdvContext* context);
void AdvVoiceCallEnd(AdvContext* context);

// 1 while any of channels 0..7 plays.
int AdvVoiceIsPlaying(AdvContext* context);
// 1 while a voice on channels 0..7 can be heard (master, voice and channel volume above 0).
int AdvVoiceIsAudible(AdvContext* context);
// 0 when CHANNEL's voice cannot be heard (its channel volume, the voice or master volume is 0).
int AdvVoiceIsAudible(AdvContext* context, int channel);
// The voice wait poll: 0 when no wait is pending, else 1 (the command returns at once).
int AdvVoiceWaitUpdate(AdvContext* context);

// Background voices whose ducking key begins NAME pause over 100 ms; with NAME null every ducked
// one resumes over 1000 ms.
void AdvBgvDuck(AdvContext* context, const char* name);
// Per-character volume (unless flag 0x40) and autopan (unless flag 0x80) of a freshly loaded
// channel playing NAME.
void AdvVoiceChannelDress(AdvSoundState& state, AdvVoiceChannel& channel, const char* name, uint32_t flags);
// The per-character channel volume of NAME sent to HANDLE.
void AdvVoiceCharacterVolume(const AdvSoundState& state, KuvHandle handle, const char* name);
// Binds the channel's autopan state to the first entry whose prefix begins NAME.
bool AdvVoiceAutopanFind(const AdvSoundState& state, const char* name, AdvAutopanState& out);
void AdvVoiceAutopanApply(const AdvSoundState& state, KuvHandle handle, AdvAutopanState& autopan);
// With the voice check on: mode 0 logs a failed voice, mode 1 reads NAME's list through.
void AdvVoiceCheck(const char* name, int mode);
// NAME is from the optional voice set while that set is absent.
bool AdvVoiceOptionalMissing(const AdvSoundState& state, const char* name);
// The voice check switch (voice_check_enable).
int32_t AdvVoiceCheckOn();

// 1376 bytes: the autopan table, then the eight background-voice slots.
void AdvVoiceStateSave(AdvContext* context, AdvSnapshotAppend append);
// Looping background voices come back with a 2 s fade-in.
void AdvVoiceStateLoad(AdvContext* context, adv::ByteReader& in);
