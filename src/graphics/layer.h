// The 128 script layers and the face slots.
#pragma once
#include <cstdint>

struct AdvContext;
struct AdvImage;

enum { ADV_LAYER_COUNT = 128, ADV_FACE_SLOT_COUNT = 8, ADV_LAYER_SLOT_OPS = 8 };

// One recorded image operation of a layer (types 1 to 14); the first word also carries the
// child-link bit 0x10000000.
struct AdvLayerSlot {
  uint32_t dwType;
  int32_t lArgs[15];
};

struct AdvLayer {
  AdvImage* lpImage;         // the layer's image, or none
  int32_t lFileNo;           // the file operand it was loaded from
  char szFileName[32];       // the name, when it came from a string variable
  int32_t bShow;
  AdvLayerSlot slots[ADV_LAYER_SLOT_OPS];
};

struct AdvFaceSlot {
  AdvImage* lpImage;
  int32_t lFileNo;
  int32_t lLayer;
};

// Frame step 12.
void AdvLayerUpdate(AdvContext* context);
// Releases the image of every layer and resets the records (reset and release).
void AdvLayerResetAll(AdvContext* context);
void AdvLayerReleaseAll(AdvContext* context);
