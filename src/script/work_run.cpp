// The work-thread run: the script goes on on the platform's work thread under the render lock,
// which it offers to the frame thread after every command and every few hundred jumps, while
// frames keep updating sound, actions and pictures.
#include <chrono>
#include <thread>

#include "core/context.h"
#include "platform/effect.h"
#include "platform/render.h"
#include "platform/thread.h"
#include "script/decoded_code.h"
#include "script/interpreter.h"
#include "script/run_loop.h"
#include "script/vm_shared.h"

namespace {

void SleepOneMillisecond() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

}  // namespace

int AdvWorkRunBegin(AdvContext* context) {
  AdvVmState& vm = context->vm;
  if (AdvSkipWord(context) != 0 || !KuvEffectEnableIs() || AdvShared(vm.async).load()) return 0;
  AdvShared(vm.async).store(1);
  vm.yield = 1;
  if (KuvAttachWorkProcess(AdvScriptRunAsync, context) == 0) {
    // No work thread: the following code runs in the main run.
    AdvShared(vm.async).store(0);
    vm.yield = 0;
    return 0;
  }
  return 1;
}

void AdvScriptRunAsync(void* argument) {
  auto* context = static_cast<AdvContext*>(argument);
  AdvVmState& vm = context->vm;
  while (AdvShared(vm.inRun).load()) SleepOneMillisecond();
  vm_run_mode = ADV_RUN_WORK_THREAD;
  AdvShared(vm.inRun).store(1);
  KuvRenderLockEnter();
  if (const AdvDecodedCode* code = AdvDecodedCodeOf(context)) {
    AdvRunWork(context, *code);
  } else {
    AdvShared(vm.async).store(0);  // no code: it ends at once, as at the end of the code
  }
  KuvRenderLockLeave();
  AdvShared(vm.inRun).store(0);
}

void AdvWorkRunStop(AdvContext* context) {
  // The platform stops a running work job (at its next render-lock entry) and joins it before
  // any end callback runs: only the flags are left to clear, so that the end label can run.
  AdvShared(context->vm.async).store(0);
  AdvShared(context->vm.inRun).store(0);
}
