/*
 * Keeps the script's return points and its pending display requests in one tagged list, the ret
 * stack. Call records go in at the front and display requests at the end, and AdvReturn takes
 * records out by tag, so the two kinds do not mix. Each entry is a separately allocated block that
 * belongs to the list once pushed and is freed by whoever pops it.
 */
#include "script/call_records.h"

#include "core/context.h"
#include "core/sjis_text.h"
#include "graphics/display_request.h"
#include "platform/list.h"
#include "platform/log.h"
#include "platform/memory.h"
#include "script/script_load.h"
#include "script/value_stack.h"
#include "ui/system_button.h"

bool AdvCallRecordRoom(AdvContext* context) {
  const int records = KuvListGetDataCount(context->retStack, ADV_TAG_DATA_ENTRY) +
                      KuvListGetDataCount(context->retStack, ADV_TAG_THREAD_FRAME);
  // With 65535 records one more fits; with 65536 the push is refused. Display requests are not
  // counted.
  if (records < ADV_CALL_RECORD_LIMIT) return true;
  KuvDebugPrintf(KUV_LOG_ERROR, 0, "[%d]ret stack over", static_cast<int>(context->vm.scriptPoint));
  return false;
}

int AdvDataEntryPush(AdvContext* context, int tag, uint32_t return_point, int32_t kind) {
  if (!AdvCallRecordRoom(context)) return 0;
  DataEntry* entry = static_cast<DataEntry*>(KuvMemoryAlloc(sizeof(DataEntry), 1));
  if (entry) {
    entry->dwReturnPoint = return_point;
    entry->lKind = kind;
    // The list owns the entry only if the push succeeds; otherwise it is freed here and reported
    // like a failed allocation.
    if (KuvListPush(context->retStack, entry, tag)) return 1;
    KuvMemoryFree(entry);
  }
  KuvErrorLogPrintf("[%d]memory allocate error DataEntry", static_cast<int>(context->vm.scriptPoint));
  return 0;
}

int AdvDisplayRequestPush(AdvContext* context, const AdvDisplayRequest& request) {
  auto* copy = static_cast<AdvDisplayRequest*>(KuvMemoryAlloc(sizeof(AdvDisplayRequest), 1));
  if (copy) {
    *copy = request;
    if (KuvListPushLast(context->retStack, copy, ADV_TAG_DISPLAY_REQUEST)) return 1;
    KuvMemoryFree(copy);
  }
  static const AdvSjisText kLine(u8"メモリ不足発生 : code[0x%08X]");
  KuvErrorLogPrintf(kLine.c_str(), request.dwCode);
  return 0;
}

void AdvRetStackClear(AdvContext* context) {
  if (!context->retStack) return;
  while (void* entry = KuvListPopFirst(context->retStack)) KuvMemoryFree(entry);
}

namespace {

// The return without any call record: the engine restarts the script from its entry.
void RestartFromEntry(AdvContext* context) {
  AdvScriptReset(context);
  // Set after the reset, so that the entry point holds whatever the reset leaves there.
  context->vm.scriptPoint = context->vm.entry;
  AdvSystemButtonClearAll(context);
  static const AdvSjisText kLine(u8"戻り先がないので始めから開始します %x");
  KuvDebugPrintf(KUV_LOG_ERROR, 0, kLine.c_str(), context->vm.scriptPoint);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, kLine.c_str(), context->vm.scriptPoint);
}

// lpop's frame pops: that many times ebp and then esp from the value stack.
void PopFrames(AdvContext* context) {
  // Past 32 pairs the stack is empty and every further pair gives 0 and 0: stop there.
  int32_t count = context->framePopCount > 33 ? 33 : context->framePopCount;
  // Each pair gives ebp first, so the script must have pushed esp before ebp. A count of zero or
  // less pops nothing.
  for (int32_t i = 0; i < count; ++i) {
    context->ebp = AdvStackPop(context);
    context->esp = AdvStackPop(context);
  }
  // The count serves one return; left in place, the next return would pop the frames again.
  context->framePopCount = 0;
}

}  // namespace

// A thread frame is asked for first, and a data entry is taken only when there is none. Kinds that
// yield set vm.yield; a plain gosub return just moves the script point.
int AdvReturn(AdvContext* context) {
  AdvVmState& vm = context->vm;
  int tag = ADV_TAG_THREAD_FRAME;
  auto* entry = static_cast<DataEntry*>(KuvListPop(context->retStack, ADV_TAG_THREAD_FRAME));
  if (entry) {
    context->thread.runningCount -= 1;
    vm.yield = 1;
  } else {
    tag = ADV_TAG_DATA_ENTRY;
    entry = static_cast<DataEntry*>(KuvListPop(context->retStack, ADV_TAG_DATA_ENTRY));
    if (!entry) {
      // This path leaves before PopFrames, as there is no record to return to.
      RestartFromEntry(context);
      return 1;
    }
    switch (entry->lKind) {
      case ADV_RETURN_CLICK:
      case ADV_RETURN_HANDLER:
        vm.yield = 1;
        break;
      case ADV_RETURN_THREAD:
        context->thread.runningCount -= 1;
        vm.yield = 1;
        break;
      default:
        break;
    }
  }
  PopFrames(context);
  vm.scriptPoint = entry->dwReturnPoint;
  // Copied before the entry is freed, because the trace test below still needs it.
  int32_t kind = entry->lKind;
  KuvMemoryFree(entry);
  if (tag == ADV_TAG_DATA_ENTRY && kind != ADV_RETURN_THREAD) {
    KuvDebugPrintf(KUV_LOG_TRACE, 0, "ret [%d] stack(%d)", static_cast<int>(vm.scriptPoint),
                   context->stackDepth);
    KuvDebugPrintf(KUV_LOG_TRACE, 0, "%s", "");
  }
  return 1;
}
