// System buttons: 32 key and wheel bindings that run a handler label.
#pragma once
#include <cstdint>

struct AdvContext;

enum { ADV_SYSTEM_BUTTONS = 32 };

struct AdvSystemButton {
  int32_t bSet;         // 1 when bound
  int32_t bEnable;      // 1 when the slot may fire (cleared and restored around choices)
  uint32_t dwHoldMask;  // 0xFFFFFFFF: also fires while its key is held
  int32_t lLabel;       // script offset of the handler; 0 = none
};

// A system-button event of this frame: sets up its handler and returns nonzero.
int AdvSystemButtonUpdate(AdvContext* context);
// Clears the 32 system buttons (ret without a call record).
void AdvSystemButtonClearAll(AdvContext* context);
// The slots a waiting choice takes over (3 click, 17 up, 18 down): enabled flags := ENABLE.
void AdvSystemButtonEnableChoiceKeys(AdvContext* context, int enable);
