// Applying a layer's recorded image operations (slot types 1..14).
#pragma once
#include <cstdint>

struct AdvContext;
struct AdvLayerSlot;

// Slot operation types.
enum : uint32_t {
  ADV_OP_MIX_FILE = 1,
  ADV_OP_BITBLT = 2,
  ADV_OP_BITBLT_FILE = 3,
  ADV_OP_MASK_TGA = 4,
  ADV_OP_BOX_BLUR = 5,
  ADV_OP_CHANNEL_COPY = 6,
  ADV_OP_DELETE_NO_ALPHA = 7,
  ADV_OP_STRETCH = 8,
  ADV_OP_DELETE_NO_ALPHA255 = 9,
  ADV_OP_GAUSSIAN_BLUR = 10,
  ADV_OP_ALPHA_COPY = 12,
  ADV_OP_MOTION_BLUR = 13,
  ADV_OP_MIX_FILE_EX = 14,
};

// Applies slot SLOT (0..7) of layer N by its type (the child bit masked off): what the
// operation returns (0 when its file cannot be loaded or a filter's layer is missing), 1 for
// an empty slot. During fast skip nothing reaches the platform and the result is 1.
int AdvLayerApplySlot(AdvContext* context, int32_t n, int32_t slot);
// Starts decoding the picture that applying SLOT will load (file operations only) on the
// platform's worker threads.
void AdvLayerSlotPreload(AdvContext* context, const AdvLayerSlot& slot);
// The stretch copy of layer SOURCE into layer DESTINATION (StretchImage with MODE): 0 for a
// layer number outside 0..127 (graph error logged), else 1.
int AdvGraphStretch(AdvContext* context, int32_t destination, int32_t source, int32_t mode);
// The motion-blur angle of a slot word: 4096 units to a full turn, in radians.
double AdvMotionBlurAngle(int32_t units);
