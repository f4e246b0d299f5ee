/*
 * Posts one message per slot, a later one overwriting an untaken earlier one.
 */
#include "core/context.h"
#include "script/script_thread.h"

void AdvMessagePost(AdvContext* context, int n, int32_t p) {
  if (n < 0 || n >= ADV_MESSAGE_SLOTS) return;
  context->messages.slots[n].parameter = p;
  context->messages.slots[n].flag = 1;
  context->messages.pending = 1;
}
