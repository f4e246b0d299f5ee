// One frame of the engine, in its fixed order.
#include "core/main_task.h"
#include "core/task_data.h"
#include "graphics/anim.h"
#include "graphics/image.h"
#include "platform/input.h"
#include "platform/task.h"
#include "script/call_records.h"
#include "script/interpreter.h"
#include "sound/movie.h"

namespace {

enum : uint32_t { kWindowModeKey = 0x08 };

// The window-mode key posts script message 0, handler or not.
void PostWindowModeKey(AdvContext* context) {
  if (!(KuvInputGetKeyEx() & kWindowModeKey)) return;
  AdvTaskData* data = AdvTaskDataGet();
  int32_t mode = data ? data->system.lWindowMode : 0;
  AdvMessagePost(context, 0, mode == 0 ? 1 : 0);
}

// A pending script message runs its handler as a subroutine; true when it ran.
bool RunMessageHandler(AdvContext* context) {
  AdvMessageBlock& messages = context->messages;
  if (messages.handlerLabel == 0 || !messages.pending) return false;
  AdvDataEntryPush(context, ADV_TAG_DATA_ENTRY, context->vm.scriptPoint, ADV_RETURN_HANDLER);
  context->vm.scriptPoint = context->vm.labelBase + messages.handlerLabel;
  messages.pending = 0;
  AdvScriptRun(context);
  return true;
}

}  // namespace

void AdvFrameUpdate(AdvContext* context) {
  PostWindowModeKey(context);
  if (RunMessageHandler(context)) return;
  if (AdvMoviePlaying()) return;
  KuvFrameRateSet(AdvSkipWord(context) ? -1 : 60);
  context->collectedKeys |= KuvInputGetKeyPush();
  AdvImageClearDeltas(context);
  AdvScriptFrame(context);
  AdvSeUpdate(context);
  AdvBgmUpdate(context);
  if (!AdvVoiceLoadPending(context)) AdvVoiceUpdate(context);
  AdvActionUpdate(context);
  AdvAnimUpdateAll(context);
  AdvLayerUpdate(context);
  AdvButtonChildUpdate(context);
  AdvImageApplyAll(context);
}
