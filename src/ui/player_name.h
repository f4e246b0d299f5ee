// Player name input: a text field over the game screen where the player types the hero's name,
// the commands that open, check, reset, store and close it, and the stored name itself.
#pragma once
#include <cstdint>

#include "platform/api.h"

struct AdvContext;

// The input field's record, while it exists. The platform's text field stands for the system's
// edit window with its input context and font.
struct AdvNameWindow {
  KuvHandle hField;
  int32_t lState;               // 1 open, 2 accepted (a valid name was typed)
  int32_t lLayoutWidth, lLayoutHeight;  // platform window size at the last layout
  int32_t lLayoutMode;          // KuvCheckWindowMode at the last layout
  int32_t requested[5];         // x, y, width, height, font height in screen coordinates
  int32_t placed[5];            // the same scaled to the platform window
};

enum { ADV_NAME_OPEN = 1, ADV_NAME_ACCEPTED = 2, ADV_PLAYER_NAME_SIZE = 32 };

struct AdvPlayerNameState {
  AdvNameWindow* lpWindow;  // null when no window exists
  int32_t lNameLength;      // byte length of the stored name
  int32_t bChanged;         // the last successful check found a different name
  char szName[ADV_PLAYER_NAME_SIZE];  // Shift-JIS; a 32-byte name has no closing NUL
};

// Closes the input field and frees its record (reset and release).
void AdvPlayerNameWindowDestroy(AdvContext* context);
// The reset part: the name state cleared.
void AdvPlayerNameClear(AdvContext* context);
