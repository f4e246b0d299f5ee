// What the button command families (group 0x08) share: the two forms of range check and the
// look-up of an existing button.
#pragma once
#include <cstdint>

#include "platform/log.h"
#include "ui/button.h"

struct AdvContext;
struct AdvImage;

// Setup form: a group of 16 or more (unsigned) logs "btn group over error : %d", a button of 128
// or more "btn count over error : %d"; false then (the command returns 0).
bool AdvButtonSetupGroupCheck(int32_t group);
bool AdvButtonSetupCheck(int32_t group, int32_t button);

// Query form: a group outside 0..15 logs OVER_ID, a button outside 0..127 logs OVER_NO, each
// formatted with VALUES; false then (the command returns 1).
template <typename... Values>
bool AdvButtonQueryCheck(int32_t group, int32_t button, const char* over_id, const char* over_no,
                         Values... values) {
  if (group < 0 || group >= ADV_BUTTON_GROUPS) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, over_id, values...);
    return false;
  }
  if (button < 0 || button >= ADV_BUTTONS_PER_GROUP) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, over_no, values...);
    return false;
  }
  return true;
}

// The image of an existing button, or null (no button there, or numbers outside the table).
AdvImage* AdvButtonImageOf(AdvContext* context, int32_t group, int32_t button);
// The platform group of GROUP (0..15).
uint32_t AdvButtonPlatformGroup(AdvContext* context, int32_t group);
