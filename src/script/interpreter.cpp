// The main run, the end of a history skip and the waiting primitives.
#include "script/interpreter.h"

#include <atomic>
#include <cstring>

#include "core/context.h"
#include "core/sjis_text.h"
#include "graphics/display_request.h"
#include "platform/list.h"
#include "platform/log.h"
#include "save/save_buffer.h"
#include "script/call_records.h"
#include "script/core_ops.h"
#include "script/decoded_code.h"
#include "script/run_loop.h"
#include "script/script_load.h"
#include "script/vm_shared.h"
#include "ui/button.h"

std::atomic<int> vm_run_mode{ADV_RUN_MAIN};
// While a hook is set, AdvScriptRun returns at once and the main run stops before its next
// instruction.
std::atomic<AdvStepHook> vm_step_hook{nullptr};
AdvClickLatchState AdvClickLatch{0, 0, 1};

// While this holds, the run loop ignores vm.yield, and pushing, popping and retrying script points
// do nothing.
bool AdvFastSkipIs(const AdvContext* context) {
  return context->sceneSkip != 0 || context->historySkip != 0;
}

int AdvRunCoreInstruction(AdvContext* context, uint32_t word, const char* unknown_line) {
  // The high half must be 1 and the low half picks the handler: 0x00010005 calls slot 5. The range
  // is tested before the table is read.
  uint32_t op = word & 0xFFFF;
  if (word >> 16 != 1 || op >= ADV_CORE_OP_SLOTS || !AdvCoreOpTable[op]) {
    // A word that is no core operation (operation 0 and numbers above 0x21 included).
    KuvDebugPrintf(KUV_LOG_ERROR, 0, unknown_line, static_cast<int>(context->vm.scriptPoint), word);
    KuvDebugPrintf(KUV_LOG_TRACE, 0, unknown_line, static_cast<int>(context->vm.scriptPoint), word);
    return 1;
  }
  if (AdvCoreOpTable[op](context) == 0) AdvLogInternalError(context);
  return 1;
}

// The run loop has already moved scriptPoint on, so the logged point normally lies behind the
// failing instruction: 4 bytes for a core operation, 12 for a call.
void AdvLogInternalError(AdvContext* context) {
  static const AdvSjisText kLine(u8"[%d]内部エラー code = [0x%08X]");
  KuvDebugPrintf(KUV_LOG_ERROR, 0, kLine.c_str(), static_cast<int>(context->vm.scriptPoint),
                 context->vm.currentWord);
}

namespace {

void LogCallRecords(AdvContext* context) {
  int count = KuvListGetDataCount(context->retStack, ADV_TAG_DATA_ENTRY);
  for (int i = 0; i < count; ++i) {
    auto* entry = static_cast<DataEntry*>(KuvListGetData(context->retStack, ADV_TAG_DATA_ENTRY, i));
    if (entry) KuvDebugPrintf(KUV_LOG_TRACE, 0, "ret stack %08x %d/%d", entry->dwReturnPoint, i + 1, count);
  }
}

}  // namespace

// The run loop calls this on reaching the history target and goes on from the vm.scriptPoint left
// here.
void AdvHistorySkipEnd(AdvContext* context) {
  AdvVmState& vm = context->vm;
  AdvSaveBuffer& save = context->saveBuffer;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "history_skip end [%x:%x]", context->historySkipTarget, vm.scriptPoint);
  LogCallRecords(context);
  save.lPreviousLength = 0;
  if (!save.bLock) {
    save.lSnapshotPoint = static_cast<int32_t>(vm.scriptPoint);
    AdvSnapshotWrite(context);
  }
  // Here 0 means no label. The point held after the snapshot is read is pushed as the return point
  // before the jump.
  if (context->history.lAfterJumpLabel != 0) {
    AdvScriptReset(context);
    AdvSnapshotRead(context);
    save.bValid = 1;
    AdvButtonGuardSet(context, 100);
    AdvDataEntryPush(context, ADV_TAG_DATA_ENTRY, vm.scriptPoint, ADV_RETURN_CONTINUE);
    vm.scriptPoint = vm.labelBase + static_cast<uint32_t>(context->history.lAfterJumpLabel);
  }
  context->historySkip = 0;
  AdvForceRunNoWait(context);
  AdvButtonGuardSet(context, 100);
  // Here -1 means no label, since offset 0 is usable. With both labels set, this one runs first:
  // for labelBase 0x100, lAfterJumpLabel 0x40 and lLoadAfter 0x80, the run enters 0x180 with 0x140
  // on top of the return records.
  if (save.lLoadAfter == -1) {
    vm.yield = 1;
  } else {
    AdvDataEntryPush(context, ADV_TAG_DATA_ENTRY, vm.scriptPoint, ADV_RETURN_CONTINUE);
    vm.scriptPoint = vm.labelBase + static_cast<uint32_t>(save.lLoadAfter);
  }
}

int AdvScriptRun(AdvContext* context) {
  AdvVmState& vm = context->vm;
  if (vm_step_hook.load() || AdvShared(vm.async).load()) return 1;
  if (!vm.loaded || !vm.code || vm.codeSize < 4) return 1;  // nothing to run after a failed load
  const AdvDecodedCode* code = AdvDecodedCodeOf(context);
  if (!code) return 1;
  // Set only after the early returns, because it is AdvRunMain that clears it again.
  AdvShared(vm.inRun).store(1);
  // A stop left from an earlier run would end this one after its first command.
  vm.stop = 0;
  return AdvRunMain(context, *code);
}

int AdvScriptPointPush(AdvContext* context) {
  if (AdvFastSkipIs(context)) return 0;
  AdvVmState& vm = context->vm;
  if (vm.depth >= ADV_SCRIPT_POINT_STACK_SIZE) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "[%d]script point push stack over", static_cast<int>(vm.scriptPoint));
    return -1;
  }
  if (vm.depth < 0) vm.depth = 0;
  // The pinned point is the one after the current instruction: a call at 0x40 pins 0x4C. The run
  // loop stops when it reaches the topmost pin.
  vm.scriptPointStack[vm.depth++] = vm.scriptPoint;
  return static_cast<int>(vm.scriptPoint);
}

int AdvScriptPointPop(AdvContext* context) {
  if (AdvFastSkipIs(context)) return 0;
  AdvVmState& vm = context->vm;
  if (vm.depth <= 0) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "[%d]script point pop stack none", static_cast<int>(vm.scriptPoint));
    vm.depth = 0;
    return 0;
  }
  vm.depth -= 1;
  uint32_t point = vm.scriptPointStack[vm.depth];
  vm.scriptPointStack[vm.depth] = 0;
  return static_cast<int>(point);
}

int AdvScriptRetry(AdvContext* context) {
  if (AdvFastSkipIs(context)) return 0;
  // A call takes 12 bytes and scriptPoint is already past it, so 0x4C goes back to 0x40 and the
  // same call runs again. Nothing may move the point before this.
  context->vm.scriptPoint -= 12;
  return 1;
}
