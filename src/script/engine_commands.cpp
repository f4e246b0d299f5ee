// Engine commands of group 0x12 that belong to no other family: the end label, the work-thread
// run, the window title, the start-up words, save positions, the script-thread frame push, the
// page clear, the begin-skip latch, the script's debug output, the clocks and the user switch.
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "core/context.h"
#include "core/identity.h"
#include "core/task_data.h"
#include "platform/debug.h"
#include "platform/log.h"
#include "platform/time.h"
#include "platform/window.h"
#include "save/save_buffer.h"
#include "save/save_files.h"
#include "script/call_records.h"
#include "script/command.h"
#include "script/debug_output.h"
#include "script/interpreter.h"
#include "script/operands.h"
#include "script/vm_shared.h"
#include "text/text_peers.h"
#include "text/tips_link.h"
#include "ui/select.h"

namespace {

// The user switch: process-wide, neither saved nor reset.
uint8_t g_user_switch = 0;

// ---- end label and work-thread run ---------------------------------------------------------

int SetLastProcess(AdvContext* c) {
  AdvArgs args(c);
  c->vm.endLabel = args.Label();
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "set_last_process 0x%08X", c->vm.endLabel);
  return 1;
}

int WorkRunBegin(AdvContext* c) {
  AdvWorkRunBegin(c);
  return 1;
}

int WorkRunEnd(AdvContext* c) {
  AdvShared(c->vm.async).store(0);
  return 1;
}

// ---- window title and start-up words -------------------------------------------------------

int SetTitle(AdvContext* c) {
  AdvArgs args(c);
  const uint32_t operand = static_cast<uint32_t>(args.Int());
  if (operand != ADV_OPERAND_NONE) {
    char buffer[4 + 260];
    AdvGetText(c, buffer, operand, sizeof buffer);
    KuvWindowSetTitle(buffer + 4);
  }
  c->vm.yield = 1;
  return 1;
}

int GetStartValue(AdvContext* c) {
  const AdvTaskData* data = AdvTaskDataGet();
  AdvSetResult(c, AdvStartFlag && data ? data->AdvStartWord : 0);
  return 1;
}

int GetStartWord(AdvContext* c) {
  AdvSetResult(c, 0);
  return 1;
}

int IsDebug(AdvContext* c) {
  AdvSetResult(c, KuvDebugIs());
  return 1;
}

// ---- clocks --------------------------------------------------------------------------------

int GetTick10(AdvContext* c) {
  AdvSetResult(c, static_cast<int32_t>(KuvtimeGetTime() / 10u));
  return 1;
}

// The system's millisecond clock (not the frame clock): wraps at 32 bits.
int GetTime(AdvContext* c) {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
  AdvSetResult(c, static_cast<int32_t>(static_cast<uint32_t>(ms)));
  return 1;
}

// A negative time would be an endless sleep; it sleeps not at all.
int Sleep(AdvContext* c) {
  const int32_t ms = AdvArgs(c).Int();
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  return 1;
}

// ---- save positions ------------------------------------------------------------------------

int SavePositionSet(AdvContext* c) {
  const uint32_t point = c->vm.scriptPoint;
  c->savePosition[0] = point;
  c->savePosition[1] = 0;
  c->savePosition[2] = 0;
  // A load of this snapshot resumes right after the command.
  AdvSavePointTake(c, point);
  AdvHistorySave(c);
  return 1;
}

int SavePositionClear(AdvContext* c) {
  std::memset(c->savePosition, 0, sizeof c->savePosition);
  return 1;
}

// ---- script thread -------------------------------------------------------------------------

// The entry offset is a raw code offset, not a label number.
int ThreadPushPoint(AdvContext* c) {
  const int32_t entry = AdvArgs(c).Int();
  AdvDataEntryPush(c, ADV_TAG_THREAD_FRAME, c->vm.scriptPoint, ADV_RETURN_CONTINUE);
  c->thread.entry = static_cast<uint32_t>(entry);
  return 1;
}

// ---- page clear ----------------------------------------------------------------------------

// The end step of a message (without its trace line), then a choice still shown is closed.
int TextPageClear(AdvContext* c) {
  AdvTextEnd(c);
  AdvClickLatch = {0, 0, 1};
  AdvScriptPointPop(c);  // does nothing during fast skip
  AdvActionClearReserve(c);
  AdvTipsLeaveLabel(c);
  AdvSelectClose(c);     // only when a choice sprite exists
  return 1;
}

// ---- begin-skip latch and skip words -------------------------------------------------------

int BeginSkip(AdvContext* c) {
  c->beginSkip = 1;
  c->beginSkipBits = 0;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "begin_skip");
  return 1;
}

int EndSkip(AdvContext* c) {
  c->beginSkip = 0;
  c->beginSkipBits = 0;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "end_skip");
  return 1;
}

int GetBeginSkipKeystate(AdvContext* c) {
  const int32_t state = c->beginSkip ? static_cast<int32_t>(c->beginSkipBits) : 0;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "get_begin_skip_keystate %d", state);
  AdvSetResult(c, state);
  return 1;
}

int IsSceneSkip(AdvContext* c) {
  AdvSetResult(c, c->sceneSkip);
  return 1;
}

int GetMosaicFlag(AdvContext* c) {
  const AdvTaskData* data = AdvTaskDataGet();
  const int32_t all = data ? data->system.bAllMosaicThumbnail : 0;
  AdvSetResult(c, c->saveBuffer.bMosaic | all);
  return 1;
}

int SetSkipParam(AdvContext* c) {
  c->skipParam = AdvArgs(c).Int();
  return 1;
}

// ---- user switch ---------------------------------------------------------------------------

int GetUserSwitch(AdvContext* c) {
  AdvSetResult(c, g_user_switch);
  return 1;
}

int SetUserSwitch(AdvContext* c) {
  g_user_switch = AdvArgs(c).Int() != 0 ? 1 : 0;
  return 1;
}

// ---- debug output --------------------------------------------------------------------------

int DebugOut(AdvContext* c) {
  AdvDebugOutputCore(c, KUV_LOG_ERROR);
  return 1;
}

int DebugOutInfo(AdvContext* c) {
  AdvDebugOutputCore(c, KUV_LOG_TRACE);
  return 1;
}

const AdvCommandEntry kCommands[] = {
    {0x12000b, "is_debug", IsDebug},
    {0x12000f, "get_start_value", GetStartValue},
    {0x120010, "set_title", SetTitle},
    {0x120013, "get_tick10", GetTick10},
    {0x120014, "get_start_word", GetStartWord},
    {0x12001c, "work_run_begin", WorkRunBegin},
    {0x12001d, "work_run_end", WorkRunEnd},
    {0x120023, "set_last_process", SetLastProcess},
    {0x120035, "save_position_clear", SavePositionClear},
    {0x120036, "save_position_set", SavePositionSet},
    {0x120051, "thread_push_point", ThreadPushPoint},
    {0x12005a, "debug_out", DebugOut},
    {0x12005c, "debug_out_info", DebugOutInfo},
    {0x12006c, "is_scene_skip", IsSceneSkip},
    {0x12006f, "get_mosaic_flag", GetMosaicFlag},
    {0x120070, "set_skip_param", SetSkipParam},
    {0x120075, "get_user_switch", GetUserSwitch},
    {0x120076, "set_user_switch", SetUserSwitch},
    {0x120079, "get_time", GetTime},
    {0x12007a, "sleep", Sleep},
    {0x12007c, "begin_skip", BeginSkip},
    {0x12007d, "end_skip", EndSkip},
    {0x12007e, "get_begin_skip_keystate", GetBeginSkipKeystate},
    {0x1200a0, "text_page_clear", TextPageClear},
};
const AdvCommandRegistration kRegistration(kCommands);

}  // namespace
