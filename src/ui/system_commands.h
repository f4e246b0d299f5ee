// What the system command families (group 0x09) and the button queries share.
#pragma once
#include <cstdint>

struct AdvContext;
struct AdvSystemData;

// TempMemory[index] = value for an index inside the table; -1 (or any other index outside it)
// writes nothing.
void AdvTempStore(AdvContext* context, int32_t index, int32_t value);
// The settings record of the running engine (a zeroed stand-in when there is no task data).
AdvSystemData& AdvSystemSettings();
