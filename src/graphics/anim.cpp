#include "graphics/anim.h"

#include "platform/log.h"

void AdvAnimUpdateAll(AdvContext*) {}
void AdvAnimReleaseAll(AdvContext*) {}
uint32_t AdvAnimLoad(const char*, AdvImage*) { return 0; }
void AdvAnimNodeRelease(uint32_t) {}
int AdvAnimNodeState(uint32_t) { return 0; }
void AdvAnimRun(uint32_t) {}

void AdvAnimStart(uint32_t number) {
  if (number == 0) return;
  if (number > 128) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "*** ERROR AdvAnimStart %d (1-128)", number);
    return;
  }
  if (AdvAnimNodeState(number) == ADV_ANIM_LOADED) AdvAnimRun(number);
}
