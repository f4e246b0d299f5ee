/*
 * Owns the three heap blocks behind saving: the snapshot, the packed previous save point and the
 * thumbnail pixels. AdvSaveBufferInit has to succeed before the rest is of use; a snapshot then
 * grows piece by piece through AdvSaveBufferAppend, while AdvThumbnailCapture fills the pixels
 * separately. Running out of room is remembered in bIncomplete, which the file and packing code
 * checks before it uses the snapshot.
 */
#include "save/save_buffer.h"

#include <cstring>

#include "core/context.h"
#include "core/task_data.h"
#include "platform/log.h"
#include "platform/memory.h"
#include "platform/render.h"

int AdvSaveBufferInit(AdvContext* context, int screen_width, int screen_height) {
  AdvSaveBuffer& save = context->saveBuffer;
  // A tenth of the screen each way: 1280 x 720 gives 128 x 72 pixels, 36864 bytes.
  save.lThumbWidth = screen_width / 10;
  save.lThumbHeight = screen_height / 10;
  save.lThumbBytes = save.lThumbWidth * save.lThumbHeight * 4;
  save.lThumbCapacity = save.lThumbBytes;
  save.lSnapshotPoint = 0;
  save.lPreviousLength = 0;
  save.bValid = 0;
  save.bLock = 0;
  save.bIncomplete = 0;
  save.bThumbFromScreen = 1;
  save.lpSnapshot = static_cast<uint8_t*>(KuvMemoryAlloc(ADV_SNAPSHOT_SIZE, 1));
  save.lpPrevious = static_cast<uint8_t*>(KuvMemoryAlloc(ADV_SNAPSHOT_SIZE, 1));
  // At least 4 bytes are asked for, so a null pointer means failure even when the thumbnail has no
  // pixels.
  save.lpThumbPixels = static_cast<uint32_t*>(KuvMemoryAlloc(save.lThumbBytes > 0 ? save.lThumbBytes : 4, 1));
  if (save.lpSnapshot && save.lpPrevious && save.lpThumbPixels) return 1;
  AdvSaveBufferFree(context);
  return 0;
}

// The buffers and lPreviousLength are left alone, so packed previous data can still be unpacked
// after a reset.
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
  save.lThumbCapacity = 0;
}

int AdvSaveBufferThumbnailSize(AdvContext* context, int32_t width, int32_t height) {
  AdvSaveBuffer& save = context->saveBuffer;
  if (save.lpThumbPixels) KuvMemoryFree(save.lpThumbPixels);
  save.lpThumbPixels = nullptr;
  save.lThumbCapacity = 0;
  // Sizes that cannot make a buffer within the snapshot give an empty thumbnail.
  // Negative sizes are refused before the product, which then fits 64 unsigned bits.
  const bool sizes = width >= 0 && height >= 0;
  const uint64_t bytes = sizes ? uint64_t(width) * uint64_t(height) * 4 : 0;
  // The limit is 0x100000 bytes: 512 x 512 just fits, 640 x 480 needs 1228800 and is refused. A
  // refused size returns 0 too, and the old picture is already gone.
  const bool usable = sizes && bytes <= ADV_SNAPSHOT_SIZE / 2;
  save.lThumbWidth = usable ? width : 0;
  save.lThumbHeight = usable ? height : 0;
  save.lThumbBytes = usable ? static_cast<int32_t>(bytes) : 0;
  save.lpThumbPixels = static_cast<uint32_t*>(KuvMemoryAlloc(save.lThumbBytes > 0 ? save.lThumbBytes : 4, 1));
  if (!save.lpThumbPixels) {
    save.lThumbWidth = save.lThumbHeight = save.lThumbBytes = 0;
    return 0;
  }
  save.lThumbCapacity = save.lThumbBytes;
  return usable ? 1 : 0;
}

void AdvSaveBufferAppend(AdvContext* context, const void* data, size_t size) {
  AdvSaveBuffer& save = context->saveBuffer;
  // Once a piece was dropped, a later and smaller one must not land in its place.
  if (save.bIncomplete) return;
  const size_t position = static_cast<size_t>(save.lSnapshotPosition);
  // Comparing with the room left avoids a sum that could overflow: at position 0x1FFFFC a piece of
  // 4 bytes fits, one of 5 does not.
  if (!save.lpSnapshot || size > ADV_SNAPSHOT_SIZE - position) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "save buffer over");
    save.bIncomplete = 1;
    return;
  }
  if (size) std::memcpy(save.lpSnapshot + position, data, size);
  save.lSnapshotPosition = static_cast<int32_t>(position + size);
}

void AdvThumbnailCapture(AdvContext* context) {
  AdvSaveBuffer& save = context->saveBuffer;
  // A refused size leaves a 4-byte block with lThumbBytes 0, so the pointer alone does not show
  // that there is room for a picture.
  if (!save.lpThumbPixels || save.lThumbBytes <= 0) return;
  AdvTaskData* data = AdvTaskDataGet();
  const bool mosaic = save.bMosaic || (data && data->system.bAllMosaicThumbnail);
  if (mosaic)
    KuvThumbnailCreateMosaic(save.lpThumbPixels, save.lThumbBytes, save.lThumbWidth, save.lThumbHeight, 6);
  else
    KuvThumbnailCreate(save.lpThumbPixels, save.lThumbBytes, save.lThumbWidth, save.lThumbHeight);
}
