// What the message window calls in other subsystems (voices, buttons, choices, faces, actions,
// save points). Each owner defines these in its own room.
#pragma once
#include <cstdint>

struct AdvContext;
struct AdvImage;

// Voices: the voice of a message (plays it, records its name in the window and the backlog
// entry, sets the window's content bit 2); 1 when a voice was started.
int AdvTextVoiceStart(AdvContext* context, uint32_t voiceOperand);
void AdvVoiceCallEnd(AdvContext* context);
void AdvVoiceCallStart(AdvContext* context);
int AdvVoicePlayFile(AdvContext* context, int channel, const char* name, int flags, int fade, int skipCheck);
// Resumes (name null) or ducks the background voices.
void AdvBgvDuck(AdvContext* context, const char* name);
// 0 when the per-character voice table keeps the voice of CHANNEL silent.
int AdvVoiceIsAudible(AdvContext* context, int channel);
// Deferred-voice mode: 0 when a load runs on the work thread; the worker's done flag; the name of
// the voice the worker loaded (empty when none).
int AdvTextVoicePrepare(AdvContext* context);
int AdvTextVoiceWorkerDone(AdvContext* context);
const char* AdvSkippedVoiceName();

// Buttons and choices.
void AdvButtonView(AdvContext* context, int group, int button, int show);
void AdvButtonSetState(AdvContext* context, int group, int button, int enabled, int row);
void AdvButtonResetRow(AdvContext* context, int group, int button);
void AdvSelectShow(AdvContext* context, int show);

// Pictures: the face slots follow the window; the reserved action sets end.
void AdvFaceShow(AdvContext* context, int show);
void AdvActionClearReserve(AdvContext* context);

// Save points: a snapshot whose script point is POINT (unless locked); the engine rebuilt from it.
void AdvSavePointTake(AdvContext* context, uint32_t point);
int AdvSnapshotResume(AdvContext* context);

// Releases voice channels 0..7 and resumes ducked background voices (voice cut, replay).
void AdvTextVoicesRelease(AdvContext* context);
