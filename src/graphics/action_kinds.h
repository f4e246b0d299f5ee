// The 28 action kinds: per kind a start, finish, step and instant callback (any may be empty).
#pragma once
#include <cstdint>

#include "graphics/action.h"

struct AdvImage;

// The running record of a started entry (zero-filled heap block).
struct AdvActionInstance {
  AdvImage* image;       // null when the entry's target names no image
  uint32_t startTime;
  uint32_t duration;
  AdvActionEntry entry;  // the copy the start was given
  int32_t d[3];          // moves: the change per axis
  float f[3];            //        and its float copy
  float r[3];            //        +0.5 / -0.5 rounding term
  int32_t change;        // kind 6: the x change fixed at the start
  uint32_t cycleStart;   // kind 10
  AdvImage* images[3];   // kinds 20, 21: from, mask, to
  uint8_t alpha;         // kind 24
};

using AdvActionStartFn = AdvActionInstance* (*)(const AdvActionEntry& entry);
using AdvActionFinishFn = void (*)(AdvActionInstance* instance, int stop);
using AdvActionStepFn = void (*)(AdvActionInstance* instance);
using AdvActionInstantFn = void (*)(const AdvActionEntry& entry);

struct AdvActionKindRow {
  AdvActionStartFn start;
  AdvActionFinishFn finish;
  AdvActionStepFn step;
  AdvActionInstantFn instant;
};

// The row of KIND, or null outside 0..27.
const AdvActionKindRow* AdvActionKindGet(int32_t kind);
// The marker of an entry that started without a record (kinds 9, 11, 12, 22, 23). It is never
// handed to a finish or step callback, nor freed.
AdvActionInstance* AdvActionMarker();
// Releases a record made by a start (the marker is left alone).
void AdvActionInstanceFree(AdvActionInstance* instance);
