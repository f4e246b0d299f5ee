// Group 0x15: the script thread, a second entry point that the script step runs as a
// subroutine at the start of every frame while it is active and enabled.
#include "core/context.h"
#include "platform/list.h"
#include "platform/log.h"
#include "script/call_records.h"
#include "script/command.h"
#include "script/operands.h"
#include "script/script_thread.h"
#include "script/vm_state.h"

int AdvInScriptThread(AdvContext* context) {
  if (!context->retStack) return 0;
  const int count = KuvListGetDataCount(context->retStack, ADV_TAG_DATA_ENTRY);
  for (int i = 0; i < count; ++i) {
    const auto* entry = static_cast<const DataEntry*>(KuvListGetData(context->retStack, ADV_TAG_DATA_ENTRY, i));
    if (entry && entry->lKind == ADV_RETURN_THREAD) return 1;
  }
  return 0;
}

namespace {

int CmdCreateThread(AdvContext* c) {
  AdvArgs args(c);
  const int32_t n = args.Int();
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "create_thread %d", n);
  // A label outside Point.dat would start the thread at the first code word every frame: it is
  // refused and the thread stays as it was.
  if (!AdvPointValid(&c->tables, static_cast<uint32_t>(n))) return 1;
  AdvScriptThread& t = c->thread;
  t.active = 1;
  t.enabled = 1;
  t.entry = AdvPointOffset(&c->tables, static_cast<uint32_t>(n));
  t.id = n;
  return 1;
}

int CmdExitThread(AdvContext* c) {
  c->thread = AdvScriptThread{};
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "exit_thread");
  return 1;
}

int CmdEnableThread(AdvContext* c) {
  AdvArgs args(c);
  const int32_t v = args.Int();
  AdvSetResult(c, c->thread.enabled);
  c->thread.enabled = v;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "enable_thread %d", v);
  return 1;
}

int CmdGetThread(AdvContext* c) {
  AdvSetResult(c, c->thread.id);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "[%d] get_thread", c->thread.id);
  return 1;
}

int CmdGetScriptThreadId(AdvContext* c) {
  const int mode = vm_run_mode.load();
  AdvSetResult(c, mode);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "[%d] get_script_thread_id", mode);
  return 1;
}

const AdvCommandEntry kCommands[] = {
    {0x150000, "create_thread", CmdCreateThread},
    {0x150001, "exit_thread", CmdExitThread},
    {0x150002, "enable_thread", CmdEnableThread},
    {0x150003, "get_thread", CmdGetThread},
    {0x150004, "get_script_thread_id", CmdGetScriptThreadId},
};
const AdvCommandRegistration kRegistration(kCommands);

}  // namespace
