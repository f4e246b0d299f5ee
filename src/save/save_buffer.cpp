#include "save/save_buffer.h"

#include "core/context.h"
#include "platform/memory.h"

int AdvSaveBufferInit(AdvContext* context, int screen_width, int screen_height) {
  AdvSaveBuffer& save = context->saveBuffer;
  save.lThumbWidth = screen_width / 10;
  save.lThumbHeight = screen_height / 10;
  save.lThumbBytes = save.lThumbWidth * save.lThumbHeight * 4;
  save.lSnapshotPoint = 0;
  save.lPreviousLength = 0;
  save.bValid = 0;
  save.bLock = 0;
  save.bThumbFromScreen = 1;
  save.lpSnapshot = static_cast<uint8_t*>(KuvMemoryAlloc(ADV_SNAPSHOT_SIZE, 1));
  save.lpPrevious = static_cast<uint8_t*>(KuvMemoryAlloc(ADV_SNAPSHOT_SIZE, 1));
  save.lpThumbPixels = static_cast<uint32_t*>(KuvMemoryAlloc(save.lThumbBytes, 0));
  if (save.lpSnapshot && save.lpPrevious && save.lpThumbPixels) return 1;
  AdvSaveBufferFree(context);
  return 0;
}

void AdvSaveBufferReset(AdvContext* context) {
  AdvSaveBuffer& save = context->saveBuffer;
  save.lLoadAfter = -1;
  save.bValid = 0;
  save.bLock = 0;
  save.bThumbFromScreen = 1;
}

void AdvSaveBufferFree(AdvContext* context) {
  AdvSaveBuffer& save = context->saveBuffer;
  if (save.lpThumbPixels) KuvMemoryFree(save.lpThumbPixels);
  if (save.lpSnapshot) KuvMemoryFree(save.lpSnapshot);
  if (save.lpPrevious) KuvMemoryFree(save.lpPrevious);
  save.lpThumbPixels = nullptr;
  save.lpSnapshot = nullptr;
  save.lpPrevious = nullptr;
}

void AdvSnapshotWrite(AdvContext*) {}
void AdvSnapshotRead(AdvContext*) {}
