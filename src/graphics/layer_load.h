// Loading a picture into a layer: the procedure of sp_set, sp_set_ex and face_set, the work
// job of sp_load, and the black picture of the history-skip end.
#pragma once
#include <cstdint>

#include "platform/thread.h"

struct AdvContext;

enum : uint32_t { ADV_FILE_NONE = 0x0FFFFFFF, ADV_FILE_STRING_VARIABLE = 0x10000000 };

enum AdvLayerPlacement { ADV_PLACE_SLOT, ADV_PLACE_EXPLICIT, ADV_PLACE_FACE };

struct AdvLayerLoadOrder {
  int32_t file = 0;            // file operand
  int32_t layer = 0;
  AdvLayerPlacement placement = ADV_PLACE_EXPLICIT;
  int32_t slot = 0, anchor = 0;        // ADV_PLACE_SLOT
  int32_t x = 0, y = 0, z = 0;         // ADV_PLACE_EXPLICIT (x = y = 0xFFFF: the sprite's own)
  int32_t face = 0, dx = 0, dy = 0;    // ADV_PLACE_FACE
  uint32_t request = 0;                // display request queued at the end
  bool clearOpSlots = false;           // sp_set_ex: recorded operations go, child links stay
};

// Loads the file into the layer and queues the request: 1, also for a none file (the layer is
// left empty); 0 when no sprite could be made.
int AdvLayerLoadImage(AdvContext* context, const AdvLayerLoadOrder& order);

// The job record of an asynchronous sp_load.
struct AdvSpriteLoadJobRecord {
  AdvContext* context;
  int32_t file;
  int32_t layer;
  int32_t sync;
  uint32_t ticket;  // the layer's load number: a job that an older sp_load left behind does nothing
};
// Prepares LAYER for an sp_load (image allocated, load pending) and gives the job's record.
AdvSpriteLoadJobRecord* AdvSpriteLoadPrepare(AdvContext* context, int32_t file, int32_t layer, int32_t sync);
// The job: loads the record's file into the layer's image prepared by sp_load.
void AdvSpriteLoadJob(void* record);
// How sp_load hands its job over (the platform work thread; tests drive it by hand).
using AdvWorkSubmit = int (*)(KuvWorkProc proc, void* arg);
void AdvSpriteLoadSetSubmit(AdvWorkSubmit submit);  // null: the platform's work thread
int AdvSpriteLoadSubmit(KuvWorkProc proc, void* arg);

// Layer N gets an opaque black picture of the screen's size and a queued show request.
void AdvLayerShowBlack(AdvContext* context, int32_t n);
