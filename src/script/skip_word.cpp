// The skip word: what every waiting command asks before it waits.
//   -33 scene skip, -17 history skip (every bit but 0x20 / 0x10);
//   else bit 1 skip mode, 8 advance (wheel toward the player, click, Enter or Space without Alt,
//   a latched click, the begin-skip bits), 4 Ctrl held.
#include <cstdint>

#include "core/context.h"
#include "platform/input.h"
#include "script/interpreter.h"

namespace {

enum : uint32_t {
  kAdvanceKeys = 0x800006,  // left button, Enter, Space
  kAltKey = 0x20,
  kCtrlKey = 0x08,
};

int AdvanceBits(AdvContext* context) {
  int w = 0;
  if (static_cast<int16_t>(KuvInputGetWheel() & 0xFFFF) > 0) w |= 8;
  uint32_t keys = context->buttons.bReleaseMode ? KuvInputGetKeyPull() : KuvInputGetKeyPush();
  if ((keys & kAdvanceKeys) && !(KuvInputGetKeyOn() & kAltKey)) {
    w |= 8;
    if (context->beginSkip) context->beginSkipBits |= 8;
  }
  return w;
}

}  // namespace

int AdvSkipWord(AdvContext* context) {
  if (context->sceneSkip) return -33;
  if (context->historySkip) return -17;
  int w = context->skipMode ? 1 : 0;
  w |= AdvanceBits(context);
  if (KuvInputGetKeyOn() & kCtrlKey) w |= 4;
  if (vm_run_mode.load(std::memory_order_relaxed) == ADV_RUN_MAIN) {
    AdvClickLatch.bits = AdvClickLatch.on ? (AdvClickLatch.bits | (w & 8)) : 0;
    if (AdvClickLatch.armed && AdvClickLatch.on) w |= AdvClickLatch.bits;
  }
  if (context->beginSkip) w |= static_cast<int>(context->beginSkipBits);
  return w;
}

int isAdvSkipIs() {
  AdvContext* context = AdvContextGet();
  return context ? AdvSkipWord(context) : 0;
}
