// Player name input.
#pragma once
#include <cstdint>

struct AdvContext;

struct AdvPlayerNameState {
  char szName[32];
  int32_t lNameLength;
  int32_t bChanged;
  void* hWindow;     // the input window while it exists
};

void AdvPlayerNameWindowDestroy(AdvContext* context);
// The reset part: the name state cleared.
void AdvPlayerNameClear(AdvContext* context);
