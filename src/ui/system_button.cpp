// System buttons: 32 slots that bind keys and the wheel to handler labels, and their commands
// (group 0x0c).
#include "ui/system_button.h"

#include <cstring>

#include "core/context.h"
#include "platform/input.h"
#include "platform/log.h"
#include "script/call_records.h"
#include "script/command.h"
#include "script/interpreter.h"
#include "ui/button.h"

namespace {

constexpr uint32_t kAllSlots = 0xFFFF;
// Keys that may be held while a system button fires: the four arrow keys.
constexpr uint32_t kHeldAllowed = 0x780;

struct FrameKeys {
  uint32_t push;
  uint32_t release_keys;  // slots 0 and 3 in release mode
  uint32_t repeat;        // OnEx, for slots that also fire while held
  int16_t wheel;
};

FrameKeys ReadKeys(const AdvContext* context) {
  FrameKeys k;
  k.push = KuvInputGetKeyPush();
  k.release_keys = context->buttons.bReleaseMode ? KuvInputGetKeyPull() : k.push;
  k.repeat = KuvInputGetKeyOnEx();
  k.wheel = static_cast<int16_t>(KuvInputGetWheel() & 0xFFFF);
  return k;
}

// The key bits a slot looks at (0 for the wheel slots and the always slots).
uint32_t SlotKeys(int slot) {
  if (slot == 0) return 0x1000000;
  if (slot == 3) return 0x40800000;
  if (slot >= 4 && slot <= 15) return 0x800u << (slot - 4);
  switch (slot) {
    case 16: return 0x1;
    case 17: return 0x80;
    case 18: return 0x100;
    case 19: return 0x200;
    case 20: return 0x400;
    default: return 0;
  }
}

bool Fires(int slot, const AdvSystemButton& b, const FrameKeys& k) {
  if (slot == 1) return k.wheel < 0;
  if (slot == 2) return k.wheel > 0;
  if (slot >= 21) return true;
  const uint32_t keys = (slot == 0 || slot == 3) ? k.release_keys : k.push;
  return ((keys | (k.repeat & b.dwHoldMask)) & SlotKeys(slot)) != 0;
}

// A key other than the arrows held since an earlier frame keeps every slot quiet. The key
// words count a key pressed in this very frame as held; that press is what a slot fires on,
// so it does not count here.
bool OtherKeyHeld() {
  const uint32_t held_before = KuvInputGetKeyOn() & ~KuvInputGetKeyPush();
  return (held_before & ~kHeldAllowed) != 0;
}

bool SlotValid(int32_t slot) { return slot >= 0 && slot < ADV_SYSTEM_BUTTONS; }

int CmdSystemBtnSet(AdvContext* c) {
  AdvArgs args(c);
  const int32_t slot = args.Int();
  const uint32_t label = args.Label();
  const int32_t hold = args.Int();
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "system_btn_set  %d, %d, %d", slot, static_cast<int>(label), hold);
  if (!SlotValid(slot)) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "system_btn_set: slot %d outside 0..31", slot);
    return 1;
  }
  AdvSystemButton& b = c->systemButtons[slot];
  b.bSet = 1;
  b.bEnable = 1;
  b.dwHoldMask = hold ? 0xFFFFFFFFu : 0;
  b.lLabel = static_cast<int32_t>(label);
  return 1;
}

int CmdSystemBtnRelease(AdvContext* c) {
  AdvArgs args(c);
  const int32_t slot = args.Int();
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "system_btn_release  %d", slot);
  for (int i = 0; i < ADV_SYSTEM_BUTTONS; ++i) {
    if (static_cast<uint32_t>(slot) != kAllSlots && i != slot) continue;
    AdvSystemButton& b = c->systemButtons[i];
    b.bSet = b.bEnable = 0;
    b.lLabel = 0;
  }
  if (static_cast<uint32_t>(slot) != kAllSlots && !SlotValid(slot))
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "system_btn_release: slot %d outside 0..31", slot);
  return 1;
}

int CmdSystemBtnEnable(AdvContext* c) {
  AdvArgs args(c);
  const int32_t slot = args.Int();
  const int32_t on = args.Int();
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "system_btn_enable %d, %d", slot, on);
  if (static_cast<uint32_t>(slot) != kAllSlots && !SlotValid(slot)) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "system_btn_enable: slot %d outside 0..31", slot);
    return 1;
  }
  for (int i = 0; i < ADV_SYSTEM_BUTTONS; ++i)
    if (static_cast<uint32_t>(slot) == kAllSlots || i == slot) c->systemButtons[i].bEnable = on;
  return 1;
}

const AdvCommandEntry kCommands[] = {
    {0x0c0000, "system_btn_set", CmdSystemBtnSet},
    {0x0c0001, "system_btn_release", CmdSystemBtnRelease},
    {0x0c0002, "system_btn_enable", CmdSystemBtnEnable},
};
const AdvCommandRegistration kRegistration(kCommands);

}  // namespace

int AdvSystemButtonUpdate(AdvContext* context) {
  if (context->buttons.dwInvalidTime != 0 || OtherKeyHeld()) return 0;
  const FrameKeys keys = ReadKeys(context);
  for (int slot = 0; slot < ADV_SYSTEM_BUTTONS; ++slot) {
    const AdvSystemButton& b = context->systemButtons[slot];
    if (!b.bSet || !b.bEnable || !Fires(slot, b, keys)) continue;
    if (b.lLabel == 0) return 0;
    KuvDebugPrintf(KUV_LOG_TRACE, 0, "system btn[%d][%d] ret / %d", slot, b.lLabel,
                   static_cast<int>(context->vm.scriptPoint));
    AdvDataEntryPush(context, ADV_TAG_DATA_ENTRY, context->vm.scriptPoint, ADV_RETURN_CLICK);
    context->vm.scriptPoint = context->vm.labelBase + static_cast<uint32_t>(b.lLabel);
    if (isAdvSkipIs() == 0) AdvButtonGuardSet(context, 50);
    context->textWindow.bAdvance = 0;
    return 1;
  }
  return 0;
}

void AdvSystemButtonClearAll(AdvContext* context) {
  std::memset(context->systemButtons, 0, sizeof context->systemButtons);
}

void AdvSystemButtonEnableChoiceKeys(AdvContext* context, int enable) {
  for (int slot : {3, 17, 18}) context->systemButtons[slot].bEnable = enable;
}
