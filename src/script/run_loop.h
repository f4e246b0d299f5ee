// The run loop over the decoded code (script/decoded_code.h): the main run and the work-thread
// run. Both start at the context's script point and leave the point where they stopped in it.
#pragma once

struct AdvContext;
struct AdvDecodedCode;

// The main run (AdvScriptRun's loop): runs until the code ends, a pinned point or a history
// skip's target is reached, a command yields or stops the run, a replacement step is installed,
// or the platform asks the run to end (every few thousand jumps and commands). 0 when a
// work-thread run is active afterwards, else 1. In-run is cleared on the way out.
int AdvRunMain(AdvContext* context, const AdvDecodedCode& code);
// The work-thread run, with the render lock held: runs until the work-run flag is cleared or the
// code ends (which clears the flag), offering the lock after every command and every few hundred
// jumps.
void AdvRunWork(AdvContext* context, const AdvDecodedCode& code);

// Jumps and commands between two questions to the platform whether the run is to end.
constexpr int kAdvEndCheckInterval = 4096;
