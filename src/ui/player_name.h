// Player name input.
#pragma once
#include <cstdint>

struct AdvContext;
struct AdvNameWindow;  // the input window's record, while it exists

struct AdvPlayerNameState {
  AdvNameWindow* lpWindow;  // null when no window exists
  int32_t lNameLength;      // byte length of the stored name
  int32_t bChanged;         // the last successful check found a different name
  char szName[32];          // Shift-JIS
};

void AdvPlayerNameWindowDestroy(AdvContext* context);
// The reset part: the name state cleared.
void AdvPlayerNameClear(AdvContext* context);
