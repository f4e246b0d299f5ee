// The interpreter: the run loop, the per-frame script step, the waiting primitives and the skip
// word.
#pragma once
#include <cstdint>

struct AdvContext;

// Runs instructions until the code ends, the pinned point is reached, a command yields, a
// replacement step is installed or a work-thread run starts. 0 when a work-thread run was
// started, else 1.
int AdvScriptRun(AdvContext* context);
// The per-frame script step.
void AdvScriptFrame(AdvContext* context);
// The work-thread run (started by work_run_begin with the context as argument).
void AdvScriptRunAsync(void* context);
// Starts a work-thread run when no skip is on, effects are enabled and none runs: 1 started.
int AdvWorkRunBegin(AdvContext* context);
// At shut-down, after the platform has stopped and joined the work thread: the run is over.
void AdvWorkRunStop(AdvContext* context);

// Pins the current script point: returns it, -1 when the stack is full, 0 during fast skip.
int AdvScriptPointPush(AdvContext* context);
// Removes the top pinned point: returns it, 0 when nothing was removed.
int AdvScriptPointPop(AdvContext* context);
// Moves the script point back over the op_call just run: 1, or 0 during fast skip.
int AdvScriptRetry(AdvContext* context);

// The skip word, built anew on each call (see skip_word.cpp).
int isAdvSkipIs();
int AdvSkipWord(AdvContext* context);
// A scene skip or a history skip is running (the skip word then has bits 0x30).
bool AdvFastSkipIs(const AdvContext* context);
