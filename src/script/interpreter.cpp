// The run loop of the main script and the end of a history skip.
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
#include "script/core_ops_pure.h"
#include "script/script_load.h"
#include "script/vm_shared.h"
#include "ui/button.h"

std::atomic<int> vm_run_mode{ADV_RUN_MAIN};
std::atomic<AdvStepHook> vm_step_hook{nullptr};
AdvClickLatchState AdvClickLatch{0, 0, 1};

bool AdvFastSkipIs(const AdvContext* context) {
  return context->sceneSkip != 0 || context->historySkip != 0;
}

int AdvRunCoreInstruction(AdvContext* context, uint32_t word, const char* unknown_line) {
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

// The history skip has reached its target: a save point there, the jump back when one is set,
// the screen shown, and the load-after label.
void HistorySkipEnd(AdvContext* context) {
  AdvVmState& vm = context->vm;
  AdvSaveBuffer& save = context->saveBuffer;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "history_skip end [%x:%x]", context->historySkipTarget, vm.scriptPoint);
  LogCallRecords(context);
  save.lPreviousLength = 0;
  if (!save.bLock) {
    save.lSnapshotPoint = static_cast<int32_t>(vm.scriptPoint);
    AdvSnapshotWrite(context);
  }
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
  if (save.lLoadAfter == -1) {
    vm.yield = 1;
  } else {
    AdvDataEntryPush(context, ADV_TAG_DATA_ENTRY, vm.scriptPoint, ADV_RETURN_CONTINUE);
    vm.scriptPoint = vm.labelBase + static_cast<uint32_t>(save.lLoadAfter);
  }
}

bool AtPinnedPoint(const AdvVmState& vm, uint32_t point) {
  return vm.depth > 0 && vm.depth <= ADV_SCRIPT_POINT_STACK_SIZE &&
         point == vm.scriptPointStack[vm.depth - 1];
}

bool AtHistoryTarget(const AdvContext* context, uint32_t point) {
  return context->historySkip && point - context->historySkipTarget < 12;
}

// What the loop does after an instruction.
enum class After { kGoOn, kStop, kReturn };

After AfterInstruction(AdvContext* context) {
  AdvVmState& vm = context->vm;
  if (vm.stop) return After::kStop;
  if (AdvFastSkipIs(context)) {
    if (vm_step_hook.load(std::memory_order_relaxed)) {
      static const AdvSjisText kLine(u8"★エラー スキップ中に非同期関数が動作しています!!!");
      KuvDebugPrintf(KUV_LOG_ERROR, 0, "%s", kLine.c_str());
      return After::kReturn;
    }
    return After::kGoOn;
  }
  if (vm.yield) return After::kStop;
  if (vm_step_hook.load(std::memory_order_relaxed)) return After::kReturn;
  return After::kGoOn;
}

}  // namespace

// Tail merging would fold the copies of the dispatch back into one jump.
__attribute__((optimize("no-crossjumping", "no-gcse"))) int AdvScriptRun(AdvContext* context) {
  using namespace adv_ops;
  AdvVmState& vm = context->vm;
  if (vm_step_hook.load() || AdvShared(vm.async).load()) return 1;
  if (!vm.loaded || !vm.code || vm.codeSize < 4) return 1;  // nothing to run after a failed load
  AdvShared(vm.inRun).store(1);
  vm.stop = 0;
  static const AdvSjisText kUnknown(u8"[%d]内部コマンドエラー1 code = [0x%08X]");
  // The script point lives in the cursor while operations that touch only values run; it is
  // written back to the context before everything else.
  AdvInsideCursor cur{vm.code, vm.codeSize, vm.scriptPoint, context->tables.pointList,
                      context->tables.pointListSize, vm.labelBase};
  const uint32_t last_word = vm.codeSize - 4;
  // Instructions up to here have all their operand words inside the code.
  const int64_t last_inside = int64_t(vm.codeSize) - 12;
  uint32_t word = 0;
  uint32_t op = 0;
  // Threaded dispatch: every operation below ends with its own copy of the fetch and the jump,
  // which the processor predicts far better than one shared jump.
  const void* targets[ADV_CORE_OP_SLOTS];
  for (const void*& target : targets) target = &&other;
#define ADV_TARGET(number, statement) targets[number] = &&op_##number;
  ADV_PURE_OPS(ADV_TARGET)
#undef ADV_TARGET
  AdvContext* const c = context;
  // The operations of the fast path change neither the pinned points, nor the history skip, nor
  // the replacement step: whether the short checks suffice is known after every other one.
  int64_t fast_last = -1;  // last_inside while the short checks suffice, else -1
#define ADV_FETCH_AND_GO()                                           \
  do {                                                               \
    if (__builtin_expect(int64_t(cur.pc) > fast_last || cur.pc % 4 != 0, 0)) goto top; \
    std::memcpy(&word, cur.code + cur.pc, 4);                       \
    cur.pc += 4;                                                     \
    op = word - ADV_CORE_GROUP_WORD;                                 \
    goto* (op < ADV_CORE_OP_SLOTS ? targets[op] : &&other);          \
  } while (0)

top:
  // The script point must name a whole word of the code.
  if (cur.pc % 4 != 0 || cur.pc > last_word) goto stop;
  if (vm_step_hook.load(std::memory_order_relaxed)) goto stop;
  if (vm.depth > 0 && AtPinnedPoint(vm, cur.pc)) goto stop;
  if (context->historySkip && AtHistoryTarget(context, cur.pc)) {
    vm.scriptPoint = cur.pc;
    context->instructionPoint = cur.pc;
    HistorySkipEnd(context);
    cur.pc = vm.scriptPoint;
    goto stop;
  }
  fast_last = vm.depth == 0 && !context->historySkip ? last_inside : -1;
  std::memcpy(&word, cur.code + cur.pc, 4);
  cur.pc += 4;
  op = word - ADV_CORE_GROUP_WORD;
  // In the last 12 bytes of the code the table's handlers, which check every read, run instead.
  goto* (op < ADV_CORE_OP_SLOTS && int64_t(cur.pc) - 4 <= last_inside ? targets[op] : &&other);

#define ADV_OP_LABEL(number, statement) \
  op_##number:                          \
  statement;                            \
  ADV_FETCH_AND_GO();
  ADV_PURE_OPS(ADV_OP_LABEL)
#undef ADV_OP_LABEL

other:
  // Everything else sees the script point, the point of this instruction and its word in the
  // context (the operations above never look at them).
  context->instructionPoint = cur.pc - 4;
  vm.scriptPoint = cur.pc;
  vm.currentWord = word;
  vm.yield = 0;
  if (op - 1 < ADV_CORE_OP_LAST) {
    if (AdvCoreOpTable[op](context) == 0) AdvLogInternalError(context);
  } else {
    AdvRunCoreInstruction(context, word, kUnknown.c_str());
  }
  cur.pc = vm.scriptPoint;
  switch (AfterInstruction(context)) {
    case After::kGoOn:
      fast_last = -1;
      goto top;
    case After::kStop:
      goto stop;
    case After::kReturn:
      AdvShared(vm.inRun).store(0);
      return 1;
  }
#undef ADV_FETCH_AND_GO

stop:
  vm.scriptPoint = cur.pc;
  AdvShared(vm.inRun).store(0);
  return AdvShared(vm.async).load() ? 0 : 1;
}

int AdvScriptPointPush(AdvContext* context) {
  if (AdvFastSkipIs(context)) return 0;
  AdvVmState& vm = context->vm;
  if (vm.depth >= ADV_SCRIPT_POINT_STACK_SIZE) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "[%d]script point push stack over", static_cast<int>(vm.scriptPoint));
    return -1;
  }
  if (vm.depth < 0) vm.depth = 0;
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
  context->vm.scriptPoint -= 12;
  return 1;
}
