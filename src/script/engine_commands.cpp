// Engine commands of group 0x12 that the interpreter itself provides: the end label and the
// work-thread run.
#include "core/context.h"
#include "platform/log.h"
#include "script/command.h"
#include "script/interpreter.h"
#include "script/vm_shared.h"

namespace {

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

const AdvCommandEntry kCommands[] = {
    {0x12001c, "work_run_begin", WorkRunBegin},
    {0x12001d, "work_run_end", WorkRunEnd},
    {0x120023, "set_last_process", SetLastProcess},
};
const AdvCommandRegistration kRegistration(kCommands);

}  // namespace
