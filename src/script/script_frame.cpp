// The per-frame script step: who runs this frame.
#include <cstring>

#include "core/context.h"
#include "platform/effect.h"
#include "platform/time.h"
#include "script/call_records.h"
#include "script/interpreter.h"
#include "script/vm_shared.h"
#include "text/text_window.h"
#include "ui/button.h"
#include "ui/system_button.h"

namespace {

// The screen effects update; true when the flash ended, which ends the step for this frame.
bool UpdateEffects(AdvContext* context) {
  // Held by reference so that clearing a bit here changes the context itself. An update that
  // returns true has finished, and its bit goes so that it isn't called again next frame.
  uint32_t& bits = context->effect.dwActiveBits;
  if ((bits & ADV_EFFECT_SHAKE) && AdvEffectShakeUpdate(context)) bits &= ~ADV_EFFECT_SHAKE;
  // The early return leaves snow, sakura and raster without an update in this frame; their bits
  // stay set, so they go on in the next one.
  if ((bits & ADV_EFFECT_FLUSH) && AdvEffectFlushUpdate(context)) {
    bits &= ~ADV_EFFECT_FLUSH;
    return true;
  }
  if ((bits & ADV_EFFECT_SNOW) && AdvEffectSnowUpdate(context)) bits &= ~ADV_EFFECT_SNOW;
  if ((bits & ADV_EFFECT_SAKURA) && AdvEffectSakuraUpdate(context)) bits &= ~ADV_EFFECT_SAKURA;
  if ((bits & ADV_EFFECT_RASTER) && AdvEffectRasterUpdate(context)) bits &= ~ADV_EFFECT_RASTER;
  return false;
}

// A button or system-button event runs its handler; true when one did.
bool RunButtonEvent(AdvContext* context) {
  int mode;
  if (AdvButtonUpdate(context)) {
    mode = ADV_RUN_BUTTON;
  } else if (AdvSystemButtonUpdate(context)) {
    mode = ADV_RUN_SYSTEM_BUTTON;
  } else {
    return false;
  }
  AdvClickLatch = {0, 0, 1};
  AdvTextRevealDoneClear();
  vm_run_mode = mode;
  AdvScriptRun(context);
  return true;
}

// A time of 0 means no guard. Expiry stores 0, so later frames don't ask the clock again.
void ExpireInputGuard(AdvContext* context) {
  AdvButtonSystem& b = context->buttons;
  if (b.dwInvalidTime != 0 && KuvtimeGetTime() - b.dwGuardStart >= b.dwInvalidTime) b.dwInvalidTime = 0;
}

// The script thread's turn; false when a work-thread run started in it.
bool RunScriptThread(AdvContext* context) {
  AdvScriptThread& thread = context->thread;
  if (!thread.active || !thread.enabled) return true;
  // Only the first frame of a turn pushes the return record and jumps; a turn that spans frames
  // resumes at the script point it left. With labelBase 12, an entry of 100 gives script point
  // 112.
  if (thread.runningCount == 0) {
    AdvDataEntryPush(context, ADV_TAG_DATA_ENTRY, context->vm.scriptPoint, ADV_RETURN_THREAD);
    context->vm.scriptPoint = context->vm.labelBase + thread.entry;
    thread.runningCount = 1;
  }
  vm_run_mode = ADV_RUN_THREAD;
  return AdvScriptRun(context) != 0;
}

}  // namespace

void AdvScriptFrame(AdvContext* context) {
  if (AdvStepHook hook = vm_step_hook.load()) {
    hook(context);
    return;
  }
  // While a work-thread run is active, this frame leaves effects, buttons, script and text
  // untouched.
  if (AdvShared(context->vm.async).load()) return;
  vm_run_mode = ADV_RUN_MAIN;
  if (UpdateEffects(context)) return;
  // During a synchronous action only button handlers and the text advance; neither the script
  // thread nor the main script gets a turn.
  if (AdvActionSyncRunning(context)) {
    if (KuvEffectIs() || context->buttons.bRunSkip) return;
    if (RunButtonEvent(context)) return;
    vm_run_mode = ADV_RUN_MAIN;
    AdvTextUpdate(context);
    return;
  }
  if (KuvEffectIs()) return;
  ExpireInputGuard(context);
  if (!RunScriptThread(context)) return;
  if (!context->buttons.bRunSkip && RunButtonEvent(context)) return;
  // RunScriptThread may have left the thread mode set, so the main mode is restored before the
  // main run.
  vm_run_mode = ADV_RUN_MAIN;
  AdvScriptRun(context);
  AdvTextUpdate(context);
}
