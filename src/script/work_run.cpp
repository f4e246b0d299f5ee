// The work-thread run: the script goes on on the platform's work thread, one core instruction
// at a time under the render lock, while frames keep updating sound, actions and pictures.
#include <chrono>
#include <thread>

#include "core/context.h"
#include "core/sjis_text.h"
#include "platform/effect.h"
#include "platform/render.h"
#include "platform/thread.h"
#include "script/interpreter.h"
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
  static const AdvSjisText kUnknown(u8"[%d]内部コマンドエラー2 code = [0x%08X]");
  while (AdvShared(vm.async).load()) {
    // Like the main run, the work-thread run ends where the code ends.
    if (!AdvCodeContinues(vm)) {
      AdvShared(vm.async).store(0);
      break;
    }
    uint32_t word = AdvFetchInstruction(vm);
    KuvRenderLockEnter();
    AdvRunCoreInstruction(context, word, kUnknown.c_str());
    KuvRenderLockLeave();
  }
  AdvShared(vm.inRun).store(0);
}

void AdvWorkRunStop(AdvContext* context) {
  // The platform stops a running work job (at its next render-lock entry) and joins it before
  // any end callback runs: only the flags are left to clear, so that the end label can run.
  AdvShared(context->vm.async).store(0);
  AdvShared(context->vm.inRun).store(0);
}
