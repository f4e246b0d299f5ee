// The tips labels called by the message cycle.
#include "text/tips_link.h"

#include "core/context.h"
#include "script/call_records.h"

namespace {

// The return point must be pushed before scriptPoint is overwritten, or the subroutine would
// return to its own start.
void Call(AdvContext* context, uint32_t label) {
  AdvDataEntryPush(context, ADV_TAG_DATA_ENTRY, context->vm.scriptPoint, ADV_RETURN_CONTINUE);
  context->vm.scriptPoint = context->vm.labelBase + label;
}

}  // namespace

void AdvTipsEnterLabel(AdvContext* context) {
  AdvTipsState& tips = context->tips;
  // bEntered blocks further calls until AdvTipsLeaveLabel clears it, which it does even when no
  // leave label is called.
  if (tips.bEntered || !tips.bEnterAllowed || !tips.dwEnterLabel || tips.lNextIndex < 0) return;
  Call(context, tips.dwEnterLabel);
  tips.bEntered = 1;
}

void AdvTipsLeaveLabel(AdvContext* context) {
  AdvTipsState& tips = context->tips;
  if (tips.bLeaveAllowed && tips.dwLeaveLabel) Call(context, tips.dwLeaveLabel);
  tips.bEntered = 0;
}
