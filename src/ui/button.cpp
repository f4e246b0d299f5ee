#include "ui/button.h"

#include "core/context.h"
#include "platform/time.h"

int AdvButtonUpdate(AdvContext*) { return 0; }
void AdvButtonReleaseAll(AdvContext*) {}
void AdvButtonChildUpdate(AdvContext*) {}
void AdvButtonChildClear() {}

void AdvButtonGuardSet(AdvContext* context, uint32_t ms) {
  context->buttons.dwGuardStart = KuvtimeGetTime();
  context->buttons.dwInvalidTime = ms;
}
