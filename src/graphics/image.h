// The image store: one static pool of image records, each owning one platform sprite, a live
// list of the allocated records, the image numbers scripts use, and the per-frame composition
// that pushes every live record to its sprite.
#pragma once
#include <cstdint>

#include "graphics/layout.h"

struct AdvContext;

// A block of deltas added to the transform (the action and the animation blocks).
struct AdvImageDelta {
  int32_t x, y, z;
  int32_t rotation[3];
  int32_t rect[4];
  float scale;            // added to both axes
  int16_t colour[4];      // A, R, G, B
  float fx, fy, fz;
  float frotation[3];
};

// The deltas written during one frame (sets A and B by actions and animations, the shakes).
struct AdvImageFrameDelta {
  int32_t posA[3];
  int32_t posB[3];
  int32_t shakeX, shakeY;
  int32_t rotationA[3];
  int32_t rotationB[3];
  int32_t rect[4];
  float scaleA[2];
  float scaleB[2];
  int16_t colourA[4];
  int16_t colourB[4];
  float fposA[3];
  float fposB[3];
  float frotationA[3];
  float frotationB[3];
};

// The transform unit: stored unchanged by the layer, button and message-window save blocks
// (148 bytes in save data, see AdvImageTransformWrite).
struct AdvImageTransform {
  int32_t pos[3];
  int32_t posOffset[3];
  int32_t rotation[3];
  int32_t rotationOffset[3];
  int32_t bRect;
  int32_t rect[4];
  float scale[2];
  float scaleOffset[2];
  uint32_t dwColour;      // 0xAARRGGBB
  int16_t colourOffset[4];  // A, R, G, B
  int32_t lAspectType;
  float fpos[3];
  float fposOffset[3];
  float frotation[3];
  float frotationOffset[3];
};

enum { ADV_IMAGE_TRANSFORM_BYTES = 148 };

struct AdvImage {
  uint32_t hSprite;
  int32_t lFileNo;        // File.dat number, or 0x10000000 | string variable (name in szFileName)
  uint32_t dwAnimeNo;     // animation slot 1..128, 0 none
  int32_t lIndex;         // own index in the pool
  AdvImageTransform t;
  AdvImageFrameDelta frame;
  AdvImageDelta action;
  AdvImageDelta anime;
  AdvLayoutRecord layout;
  AdvImage* prev;
  AdvImage* next;
  char szFileName[32];
};

enum {
  ADV_IMAGE_POOL_SIZE = 2184,   // the last record is the live list's anchor
  ADV_IMAGE_USABLE = 2183,
  ADV_IMAGE_SYSTEM_COUNT = 16,
  ADV_IMAGE_LAYER_BASE = 16,
  ADV_IMAGE_BANK_BASE = 144,
};
// AdvImageAlloc kinds (pool ranges).
enum { ADV_IMAGE_KIND_SYSTEM = 0, ADV_IMAGE_KIND_LAYER = 1, ADV_IMAGE_KIND_BANK = 2 };
// Image-number classes.
enum : uint32_t {
  ADV_IMAGE_CLASS_MASK = 0x0F000000,
  ADV_IMAGE_CLASS_LAYER = 0x00000000,
  ADV_IMAGE_CLASS_SYSTEM = 0x01000000,
  ADV_IMAGE_CLASS_BANK = 0x02000000,
};

// The pool index of an image number, or -1 for a number that names no record: a refused class
// (logged "fail original image no : 0x%08X"), a layer or bank number above 127, a system number
// above 15 or an index past the usable pool.
int32_t AdvImageIndex(uint32_t number);
// The record of an image number, or null.
AdvImage* AdvImageFromNumber(uint32_t number);
// The image number of bank image NUMBER, or -1 when bank > 15 or number > 127.
int32_t AdvImageNoMake(uint32_t bank, uint32_t number);
// The record at the pool index of KIND and N, zeroed, scale 1.0, colour 0xFFFFFFFF, linked at
// the head of the live list. A record that is live already is released at once first; an index
// outside the usable pool gives null.
AdvImage* AdvImageAlloc(int kind, int32_t n);
// Releases the record: its animation, its sprite by a queued release request, unlinks and zeroes
// it. 0 for a null image, 1 otherwise; a record that is not live is only zeroed.
int AdvImageRelease(AdvImage* image);
// The same, with the sprite released at once.
int AdvImageReleaseNow(AdvImage* image);
// True while the record is on the live list.
bool AdvImageLive(const AdvImage* image);
// Pushes one record's composed state to its sprite.
void AdvImageApply(const AdvImage* image);
// Frame steps: push every live record; zero every live record's per-frame deltas.
void AdvImageApplyAll(AdvContext* context);
void AdvImageClearDeltas(AdvContext* context);
// Folds every live record's action block into its base.
void AdvImageCommit();
// Makes CHILD take PARENT's composed state, keeping its distance to the parent's centre.
void AdvImageFollow(AdvImage* child, const AdvImage* parent);
// The composed position of one axis (base + offset + the frame's deltas + the action and the
// animation blocks) and the composed rotation about one axis, added as 32-bit sums that wrap.
int32_t AdvImageComposedPos(const AdvImage* image, int axis);
int32_t AdvImageComposedRotation(const AdvImage* image, int axis);
// The composed, clamped colour of a record (base + offsets + deltas).
uint32_t AdvImageComposedColour(const AdvImage* image);
// The pool record at INDEX (tests and owners that keep an index), or null past the pool.
AdvImage* AdvImagePoolAt(int32_t index);
// The head of the live list (newest first), or null.
AdvImage* AdvImageLiveHead();
// Sets the scale and colour fields that a fresh record starts with.
void AdvImageTransformDefaults(AdvImageTransform* t);
// Sets the base position, the whole and the fractional fields alike.
void AdvImageTransformSetPos(AdvImageTransform* t, int32_t x, int32_t y, int32_t z);
