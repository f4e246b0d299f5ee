// The save buffer: the snapshot of the script state, the previous save point and the thumbnail.
#pragma once
#include <cstdint>

struct AdvContext;

enum { ADV_SNAPSHOT_SIZE = 0x200000, ADV_SAVE_TEXT_SIZE = 4096 };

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
  int32_t lSnapshotRead;
  uint8_t* lpPrevious;
  int32_t lPreviousLength;
  int32_t lPreviousPacked;
  char szSaveText[ADV_SAVE_TEXT_SIZE];
};

// At script load: the buffers for a screen of the given size. 0 when an allocation failed
// (then nothing stays allocated).
int AdvSaveBufferInit(AdvContext* context, int screen_width, int screen_height);
// The reset part: load-after -1, not valid, unlocked, thumbnail from the screen.
void AdvSaveBufferReset(AdvContext* context);
// Frees the three buffers (safe when they were never made).
void AdvSaveBufferFree(AdvContext* context);
// Writes a fresh snapshot from position 0 / reads the snapshot back from position 0.
void AdvSnapshotWrite(AdvContext* context);
void AdvSnapshotRead(AdvContext* context);
