// Group 0x16: run, run_no_wait and run_stack apply the queued display requests.
#include "core/context.h"
#include "core/sjis_text.h"
#include "graphics/display_request.h"
#include "platform/effect.h"
#include "platform/log.h"
#include "platform/time.h"
#include "script/command.h"
#include "script/interpreter.h"
#include "ui/button.h"

namespace {

// Both the immediate run and the deferred one in run_stack start their transition here, so both
// set the button guard first.
void StartTransition(AdvContext* c, int32_t effect, int32_t time, int32_t parameter) {
  AdvButtonGuardSet(c, 100);
  KuvEffectEx(effect, time, parameter, 0);
}

void ApplyNoWait(AdvContext* c) {
  // Set before the requests are applied so that AdvRunDisplayRequests can see it. Unlike run, this
  // path starts no transition and does not yield.
  AdvRunNoWait = 1;
  AdvRunDisplayRequests(c);
}

int CmdRun(AdvContext* c) {
  AdvArgs args(c);
  const int32_t effect = args.Int(), time = args.Int(), parameter = args.Int();
  // The unsigned cast refuses negative numbers too: -1 becomes 4294967295, while 0 to 100 pass.
  // The test stands before the stacking branch, so a deferred effect number is already checked.
  if (static_cast<uint32_t>(effect) > 100) {
    static const AdvSjisText kLine(u8"run error : 範囲外の値を指定しています。no = %d");
    KuvDebugPrintf(KUV_LOG_ERROR, 0, kLine.c_str(), effect);
    return 0;
  }
  KuvUpdateTime();
  AdvRunState& run = c->runState;
  // While stacking, the requests stay queued and just the last run or run_no_wait is remembered: a
  // second one overwrites lDeferred, where 1 means run and 2 means run_no_wait.
  if (run.bStacking) {
    run.lEffect = effect;
    run.lTime = time;
    run.lParam = parameter;
    run.lDeferred = 1;
    return 1;
  }
  AdvRunDisplayRequests(c);
  // Skipping drops the transition only. The requests have been applied and the script still
  // yields.
  if (isAdvSkipIs()) {
    KuvDebugPrintf(KUV_LOG_TRACE, 0, "run  skip");
  } else {
    StartTransition(c, effect, time, parameter);
    KuvDebugPrintf(KUV_LOG_TRACE, 0, "run  %d, %d", effect, time);
  }
  c->vm.yield = 1;
  return 1;
}

int CmdRunNoWait(AdvContext* c) {
  if (c->runState.bStacking) {
    c->runState.lDeferred = 2;
    return 1;
  }
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "run_no_wait");
  ApplyNoWait(c);
  return 1;
}

int CmdRunStack(AdvContext* c) {
  AdvArgs args(c);
  AdvRunState& run = c->runState;
  // A nonzero argument opens stacking and zero closes it, carrying out whatever was deferred in
  // between.
  if (args.Int() != 0) {
    run.bStacking = 1;
    return 1;
  }
  run.bStacking = 0;
  if (run.lDeferred == 0) return 1;
  if (run.lDeferred == 2) {
    ApplyNoWait(c);
    KuvDebugPrintf(KUV_LOG_TRACE, 0, "run_stack[2]");
  } else {
    AdvRunDisplayRequests(c);
    // Skip is tested now, at the closing run_stack, not when the run was stacked.
    if (isAdvSkipIs() == 0) {
      StartTransition(c, run.lEffect, run.lTime, run.lParam);
      KuvDebugPrintf(KUV_LOG_TRACE, 0, "run_stack[1][%d][%d][%d]", run.lEffect, run.lTime, run.lParam);
    } else {
      KuvDebugPrintf(KUV_LOG_TRACE, 0, "run_stack[1][skip]");
    }
    c->vm.yield = 1;
  }
  // Cleared so that another run_stack 0 with no run in between does nothing.
  run.lDeferred = 0;
  return 1;
}

const AdvCommandEntry kCommands[] = {
    {0x160000, "run", CmdRun},
    {0x160001, "run_no_wait", CmdRunNoWait},
    {0x160002, "run_stack", CmdRunStack},
};
const AdvCommandRegistration kRegistration(kCommands);

}  // namespace
