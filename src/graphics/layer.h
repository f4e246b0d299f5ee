// The 128 script layers, their recorded image operations, text lists and the face slots.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct AdvContext;
struct AdvImage;
struct AdvFxSlot;

enum { ADV_LAYER_COUNT = 128, ADV_FACE_SLOT_COUNT = 8, ADV_LAYER_SLOT_OPS = 8, ADV_LAYER_SAVED = 64 };

// Layer flag bits (bits 1..13: the filter options recorded by set_filter).
enum : uint32_t {
  ADV_LAYER_FILTER_BITS = 0x3FFE,
  ADV_LAYER_HAS_SLOTS = 0x40000,
  ADV_LAYER_SHAKE = 0x200000,
  ADV_LAYER_MOVIE = 0x400000,
  ADV_LAYER_LOAD_PENDING = 0x800000,
  ADV_LAYER_LOCKED = 0x1000000,
};

// Transition states.
enum { ADV_TRANSITION_NONE = 0, ADV_TRANSITION_REMOVE = 1, ADV_TRANSITION_NEW = 2 };

enum : uint32_t { ADV_SLOT_CHILD = 0x10000000 };

// One recorded image operation (types 1..14) or child link (80 bytes in save data).
struct AdvLayerSlot {
  uint32_t dwType;       // operation in the low bits, plus ADV_SLOT_CHILD for a child link
  int32_t lSource;       // file number, source layer, or child layer (-1 after unlinking)
  int32_t p[8];
  char szFileName[32];   // when the source names a string variable
  uint8_t reserved[8];   // kept and saved, not read
};

// One text drawn onto a layer (sp_text).
struct AdvLayerText {
  int32_t lKind = 1;
  int32_t lFontType = 0, lFontEffect = 0, lFontSize = 0;
  uint32_t dwColour1 = 0, dwColour2 = 0;
  int32_t lX = 0, lY = 0;
  std::string text;
};
using AdvLayerTextList = std::vector<AdvLayerText>;

struct AdvLayer {
  AdvImage* lpImage;             // null: empty layer
  AdvFxSlot* lpFx;               // raster-effect slot
  int32_t lUserValue;
  uint32_t dwFlags;
  int32_t lTransitionState;      // ADV_TRANSITION_*
  int32_t bCopied;               // the previous sprite is kept as a transition's source
  uint32_t hTransition;
  uint32_t hNewSprite;
  uint32_t hOldSprite;
  int32_t lTransitionType;
  int32_t lTransitionParam;
  int32_t lShakeAxis;            // 0 vertical, 1 horizontal, 2 both
  int32_t lShakeAmplitude;
  int32_t lShakeDuration;        // -1 endless
  uint32_t dwShakeStart;
  int32_t lMovieLoop;
  AdvLayerSlot slots[ADV_LAYER_SLOT_OPS];
  AdvLayerTextList* VecTagTextPtr;  // list n of the static lists belongs to layer n
};

// Face slot: all 0xFF bytes after a reset (layer -1 = free).
struct AdvFaceSlot {
  int32_t lLayer;
  int32_t lPriorityOffset;  // -134 x the step of face_init
  int32_t lAnchorX;         // -1 none
  int32_t lAnchorY;
};

// The layer record of number N, or null outside 0..127.
AdvLayer* AdvLayerGet(AdvContext* context, int32_t n);
// The sprite priority of layer N's picture before its layout class: the priority base - N + 4999
// (a 32-bit sum that wraps: the base comes from scripts and save files).
int32_t AdvLayerPriority(const AdvContext* context, int32_t n);
// Releases at once: raster effect, image with sprite and animation, transition handle (with an
// old sprite that waits for it), text list; the record is zeroed and its list relinked.
void AdvLayerRelease(AdvContext* context, int32_t n);
// Before something new goes on the layer: waits for a pending load (at most 3000 ms, the render
// lock left while it sleeps), then releases with the sprite release queued. 1.
int AdvLayerClear(AdvContext* context, int32_t n);
// Cancels the layer's transition: 1, or 0 when the platform refuses.
int AdvLayerCancelTransition(AdvContext* context, int32_t n);
// The layer's transition handle, created on first use.
uint32_t AdvLayerTransitionHandle(AdvContext* context, int32_t n);
// Frame step 12: shakes, finished transitions, children following their parents.
void AdvLayerUpdate(AdvContext* context);
// Releases every layer, fills the face table with 0xFF, empties the text lists (reset), and
// performs the sprite releases still queued.
void AdvLayerResetAll(AdvContext* context);
void AdvLayerReleaseAll(AdvContext* context);
// Shows or hides the sprites of every face layer.
void AdvFaceShow(AdvContext* context, int show);
// x and y of SPRITE at position slot SLOT with anchor type ANCHOR.
void AdvCalcSlotPos(uint32_t sprite, int32_t slot, int32_t anchor, int32_t* x, int32_t* y);
void AdvCalcSlotPosFloat(uint32_t sprite, int32_t slot, int32_t anchor, float* x, float* y);
// The 21-column position mode (cleared by the " -GRPOS" edition token: 10 columns).
extern int32_t AdvPosSlot21Mode;
// Empties layer N's text list.
void AdvLayerTextClear(AdvContext* context, int32_t n);
// Draws the layer's text list onto its sprite.
void AdvLayerTextRedraw(AdvContext* context, int32_t n);
// Replays the layer's recorded operations (after its picture was loaded again).
void AdvLayerReplaySlots(AdvContext* context, int32_t n);
// Keeps the string-variable name of a slot whose source has bit 0x10000000.
void AdvLayerSlotKeepName(AdvContext* context, AdvLayerSlot* slot, int32_t file);
