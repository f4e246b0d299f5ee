// The group table: every command group's handler array, built from the command table and the
// registered command families.
#pragma once
#include <cstddef>
#include <cstdint>

#include "script/command.h"

enum { ADV_GROUP_SLOTS = 24 };

struct AdvGroup {
  const AdvCommandHandler* handlers;  // indexed by the low 16 bits of the command code
  uint32_t count;                     // array length, the closing empty entry included
};

extern AdvGroup AdvGroupTable[ADV_GROUP_SLOTS];

// Builds AdvGroupTable once (later calls do nothing). Registered entries whose code is not in
// the command table, or whose name differs from it, are refused with a log line.
void AdvGroupTableBuild();
// The handler of a command code, or null (no group, past the array, or an empty entry).
AdvCommandHandler AdvCommandFind(uint32_t code);
// The slot in the group table that holds the handler of CODE (null when there is none); a
// replaced handler is written into the same slot.
const AdvCommandHandler* AdvCommandSlot(uint32_t code);
// Puts HANDLER in the slot of CODE and returns what was there (tests observe the interpreter
// through stand-in commands); a code without a slot changes nothing and gives null.
AdvCommandHandler AdvCommandReplace(uint32_t code, AdvCommandHandler handler);
// The name of a command code in the command table, or null.
const char* AdvCommandName(uint32_t code);
