// The save buffer: the snapshot of the script state, the previous save point and the thumbnail.
#pragma once
#include <cstddef>
#include <cstdint>

struct AdvContext;

enum {
  ADV_SNAPSHOT_SIZE = 0x200000,
  ADV_SAVE_TEXT_SIZE = 4096,
  ADV_SNAPSHOT_HEADER_SIZE = 4132,  // bytes before the thumbnail pixels
};

struct AdvSaveBuffer {
  int32_t bMosaic;
  int32_t lThumbWidth, lThumbHeight;
  int32_t bThumbFromScreen;
  uint32_t* lpThumbPixels;
  int32_t lThumbBytes;
  int32_t lTextWidth, lTextHeight;
  int32_t lSnapshotPoint;
  int32_t lTitle;
  int16_t sFontSize, sFontType, sFontEffect;
  uint32_t dwFontColor1, dwFontColor2;
  int32_t lLoadAfter;        // -1 none
  int32_t bValid;
  int32_t bLock;
  uint8_t* lpSnapshot;
  int32_t lSnapshotPosition;
  int32_t lSnapshotRead;     // bytes the buffer holds: set by a write, a file read, an unpack
  uint8_t* lpPrevious;
  int32_t lPreviousLength;
  int32_t lPreviousPacked;
  char szSaveText[ADV_SAVE_TEXT_SIZE];
  int32_t lThumbCapacity;    // bytes allocated for the thumbnail pixels
  int32_t bIncomplete;       // the last write ran out of room: the buffer holds no snapshot
};

// At script load: the buffers for a screen of the given size. 0 when an allocation failed
// (then nothing stays allocated).
int AdvSaveBufferInit(AdvContext* context, int screen_width, int screen_height);
// The reset part: load-after -1, not valid, unlocked, thumbnail from the screen.
void AdvSaveBufferReset(AdvContext* context);
// Frees the three buffers (safe when they were never made).
void AdvSaveBufferFree(AdvContext* context);
// A new thumbnail size; the pixels are allocated anew. 0 when the allocation failed (no
// thumbnail then).
int AdvSaveBufferThumbnailSize(AdvContext* context, int32_t width, int32_t height);

// Appends one piece at the write position. A piece that does not fit stops the writing: it logs
// "save buffer over" once and the snapshot counts as invalid.
void AdvSaveBufferAppend(AdvContext* context, const void* data, size_t size);

// Captures the thumbnail from the screen (mosaic when the flag or the all-mosaic setting is set).
void AdvThumbnailCapture(AdvContext* context);

// Writes the whole state from position 0; valid afterwards unless the buffer ran out of room.
void AdvSnapshotWrite(AdvContext* context);
// Restores the snapshot the buffer holds (its first lSnapshotRead bytes): 1, or 0 when it was
// refused (one log line; the engine is then left reset, nothing of the snapshot applied).
int AdvSnapshotRead(AdvContext* context);
// Checks the snapshot's layout without applying anything: 1 when the reader would accept the
// pieces it can check before the message-window block.
int AdvSnapshotCheck(AdvContext* context, const uint8_t* data, size_t size);

// A save point at POINT unless the save point is locked.
void AdvSavePointTake(AdvContext* context, uint32_t point);
// Rebuilds the engine from the snapshot just taken: 1, or 0 (nothing done) when the save point
// is locked or no valid snapshot is held.
int AdvSnapshotResume(AdvContext* context);
