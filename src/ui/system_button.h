// System buttons.
#pragma once
#include <cstdint>

struct AdvContext;

enum { ADV_SYSTEM_BUTTONS = 32 };

struct AdvSystemButton {
  int32_t bSet;
  uint32_t dwKeys;     // key bits that trigger it
  int32_t lLabel;      // handler label (script offset)
  int32_t lMode;
};

// A system-button event of this frame: sets up its handler and returns nonzero.
int AdvSystemButtonUpdate(AdvContext* context);
// Clears the 32 system buttons (ret without a call record).
void AdvSystemButtonClearAll(AdvContext* context);
