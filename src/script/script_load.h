// Loading the compiled script, the full engine reset and the release.
#pragma once

struct AdvContext;

enum : int { ADV_E_FAIL = static_cast<int>(0x80004005u) };

// Loads Script.src and its four tables and prepares the engine: 0, or ADV_E_FAIL after its log
// line and KuvEnd.
int AdvScriptLoad(AdvContext* context);
// The full reset every subsystem takes part in.
void AdvScriptReset(AdvContext* context);
// Releases everything the load and the running script took; safe after a failed load.
void AdvScriptRelease(AdvContext* context);
