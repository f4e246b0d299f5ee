// Loading the compiled script, the full engine reset and the release.
#pragma once
#include <cstdint>

struct AdvContext;

enum : int { ADV_E_FAIL = static_cast<int>(0x80004005u) };
enum : uint32_t { ADV_SCRIPT_HEADER_SIZE = 12 };

// Whether a Script.src of SIZE bytes that begins with HEAD (at least min(SIZE, 12) bytes) is one
// the load takes: a whole 12-byte header that starts with "Sv20".
bool AdvScriptHeaderValid(const uint8_t* head, uint64_t size);
// Script.src's build stamp (byte 4), read through the platform's file service: false when the
// file cannot be opened or read, or when the load would refuse it (AdvScriptHeaderValid).
bool AdvScriptStampRead(uint32_t* stamp);

// Loads Script.src and its four tables and prepares the engine: 0, or ADV_E_FAIL after its log
// line and KuvEnd.
int AdvScriptLoad(AdvContext* context);
// The full reset every subsystem takes part in.
void AdvScriptReset(AdvContext* context);
// Releases everything the load and the running script took; safe after a failed load.
void AdvScriptRelease(AdvContext* context);
