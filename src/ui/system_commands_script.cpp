// Group 0x09, variables, call records and fast skips: clearing UserMemory, the memory stack,
// lpush/lpop/lsize on the ret stack, and the scene skip and history skip with their cancels.
#include <cstdint>
#include <cstring>

#include "core/context.h"
#include "platform/list.h"
#include "platform/log.h"
#include "platform/memory.h"
#include "save/save_buffer.h"
#include "script/call_records.h"
#include "script/command.h"
#include "script/interpreter.h"
#include "script/value_stack.h"
#include "script/vm_shared.h"

namespace {

// ---- variables -------------------------------------------------------------------------------

int CmdClearMVars(AdvContext* c) {
  std::memset(c->userMemory, 0, sizeof c->userMemory);
  return 1;
}

int CmdPushMemoryStack(AdvContext* c) {
  AdvMemoryStackPush(c);
  return 1;
}

int CmdPopMemoryStack(AdvContext* c) {
  AdvMemoryStackPop(c);
  return 1;
}

// ---- call records ------------------------------------------------------------------------------

int CmdLpush(AdvContext* c) {
  const uint32_t label = AdvArgs(c).Label();
  const uint32_t point = c->vm.labelBase + label;
  AdvDataEntryPush(c, ADV_TAG_DATA_ENTRY, point, ADV_RETURN_CONTINUE);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "lpush %d", static_cast<int>(point));
  return 1;
}

int CmdLpop(AdvContext* c) {
  const int32_t n = AdvArgs(c).Int();
  // The next ret pops n - 1 frame pairs (a negative count pops none).
  c->framePopCount = n == 0 ? 0 : (n == INT32_MIN ? INT32_MIN : n - 1);
  const int32_t records = n > 1 ? n : 1;
  for (int32_t i = 0; i < records; ++i) {
    auto* entry = static_cast<DataEntry*>(KuvListPop(c->retStack, ADV_TAG_DATA_ENTRY));
    if (!entry) {
      KuvDebugPrintf(KUV_LOG_ERROR, 0, "error : lpop non stack");
      break;
    }
    KuvDebugPrintf(KUV_LOG_TRACE, 0, "lpop [%d]", static_cast<int>(entry->dwReturnPoint));
    KuvMemoryFree(entry);
  }
  return 1;
}

int CmdLsize(AdvContext* c) {
  const int32_t count = c->retStack ? KuvListGetDataCount(c->retStack, ADV_TAG_DATA_ENTRY) : 0;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "[%d]lsize", count);
  AdvSetResult(c, count);
  return 1;
}

// ---- scene skip and history skip ---------------------------------------------------------------

// Set while scene_skip runs the script inside its own call. A scene_skip reached by that run
// does not start another run inside itself: the one under way goes on skipping, so a script that
// loops over scene_skip cannot nest runs without end.
bool g_sceneSkipRunning = false;

int CmdSceneSkip(AdvContext* c) {
  const int32_t mode = AdvArgs(c).Int();
  c->sceneSkip = 1;
  c->sceneSkipArg = mode;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "scene_skip %d", mode);
  std::memset(c->vm.scriptPointStack, 0, sizeof c->vm.scriptPointStack);
  c->vm.depth = 0;
  if (g_sceneSkipRunning) return 1;
  g_sceneSkipRunning = true;
  const int32_t in_run = AdvShared(c->vm.inRun).load();
  AdvScriptRun(c);
  g_sceneSkipRunning = false;
  AdvShared(c->vm.inRun).store(in_run);  // the run that called this command (if any) goes on
  return 1;
}

// Ends a fast skip here: a save point at the next instruction, and the engine rebuilt from it so
// that what the fast run left is replaced by the state at this command.
void ResumeHere(AdvContext* c) {
  AdvSavePointTake(c, c->vm.scriptPoint);
  AdvSnapshotResume(c);
}

int CmdCancelSceneSkip(AdvContext* c) {
  if (!c->sceneSkip) return 1;
  c->sceneSkip = 0;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "cancel scene skip");
  ResumeHere(c);
  return 1;
}

int CmdHistorySkip(AdvContext* c) {
  const int32_t target = AdvArgs(c).Int();
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "history_skip %x", static_cast<unsigned>(target));
  c->historySkipTarget = static_cast<uint32_t>(target);
  c->historySkip = 1;
  return 1;
}

int CmdCancelHistorySkip(AdvContext* c) {
  if (!c->historySkip) return 1;
  c->historySkip = 0;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "cancel history skip");
  ResumeHere(c);
  return 1;
}

int CmdIsHistorySkip(AdvContext* c) {
  AdvSetResult(c, c->historySkip);
  return 1;
}

const AdvCommandEntry kCommands[] = {
    {0x09000e, "clear_m_vars", CmdClearMVars},
    {0x090015, "push_memory_stack", CmdPushMemoryStack},
    {0x090016, "pop_memory_stack", CmdPopMemoryStack},
    {0x090017, "lpush", CmdLpush},
    {0x090018, "lpop", CmdLpop},
    {0x090033, "scene_skip", CmdSceneSkip},
    {0x090034, "cancel_scene_skip", CmdCancelSceneSkip},
    {0x090035, "lsize", CmdLsize},
    {0x090039, "history_skip", CmdHistorySkip},
    {0x09003a, "cancel_history_skip", CmdCancelHistorySkip},
    {0x09003b, "is_history_skip", CmdIsHistorySkip},
};
const AdvCommandRegistration kRegistration(kCommands);

}  // namespace
