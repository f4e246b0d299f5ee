/*
 * Puts a picture on a layer in one of two ways. The direct way resolves the name and priority
 * through the layout table, loads the sprite, fills the image's transform from the sprite's info
 * and the layout, and only then links, applies and requests it. The deferred way first links an
 * image without a sprite, marks the layer as pending and numbers the load; a job later fills that
 * same image. Because the render lock is left during the job's load, the result is stored only if
 * image, pending flag and load number still match.
 */
#include "graphics/layer_load.h"

#include <cmath>
#include <cstring>

#include "core/context.h"
#include "graphics/display_request.h"
#include "graphics/image.h"
#include "graphics/layer.h"
#include "graphics/layout.h"
#include "graphics/sprite_load.h"
#include "platform/log.h"
#include "platform/memory.h"
#include "platform/render.h"
#include "platform/sprite.h"
#include "script/operands.h"
#include "script/value_stack.h"
#include "util/int32.h"

namespace {

AdvWorkSubmit g_submit = nullptr;
// Raised by each prepare for its layer and compared for equality only, so wrapping does no harm.
// If a second load of layer 5 moves its number from 1 to 2, the first job still carries 1 and
// drops out.
uint32_t g_loadTicket[ADV_LAYER_COUNT];

// The info words hold the bit patterns of floats, so the bytes are copied; a cast would convert
// the integer instead. The word 0x3F800000 reads as 1.0.
float InfoFloat(const uint32_t* info, int word) {
  float f;
  std::memcpy(&f, &info[word], sizeof f);
  return f;
}

// Steps 3 to 5: the name (the layout's file when a record exists) and the priority.
struct NameAndLayout {
  // 32 bytes of name and a terminator: the layout's file field is copied at its full 32 bytes.
  char name[33] = {};
  AdvLayoutRecord layout = {};
  int32_t priority = 0;
};

NameAndLayout ResolveName(AdvContext* c, int32_t file, int32_t layer, int32_t priority_offset, bool mark = true) {
  NameAndLayout r;
  AdvGetFileName(c, r.name, static_cast<uint32_t>(file), mark);
  r.name[32] = 0;
  // The face offset is subtracted, so a negative one raises the priority: with a base of 0, layer
  // 10 has 4989, and an offset of -134 makes it 5123. A layout record then adds its class on top.
  r.priority = adv::WrapSub(AdvLayerPriority(c, layer), priority_offset);
  if (AdvLayoutFind(r.name, &r.layout)) {
    // Cleared in full first, so that byte 32 is still zero after the copy and ends the name.
    std::memset(r.name, 0, sizeof r.name);
    std::memcpy(r.name, r.layout.szFile, 32);
    r.priority = adv::WrapAdd(r.priority, adv::WrapMul(r.layout.lPriorityClass, ADV_LAYOUT_PRIORITY_STEP));
  }
  return r;
}

// Step 8 without the position: rotation, scale and colour from the sprite or the layout.
void TakeLook(AdvImage* image, const uint32_t* info, const AdvLayoutRecord& layout) {
  for (int k = 0; k < 3; ++k) {
    image->t.frotation[k] = InfoFloat(info, KUV_INFO_ROTATE_X + k);
    // The integer copy loses the fraction; frotation keeps it.
    image->t.rotation[k] = adv::TruncToInt32(image->t.frotation[k]);
  }
  // The layout's scale is a percentage for both axes: 150 gives 1.5. Without the flag, the
  // sprite's own two scales are kept, which may differ.
  if (layout.dwFlags & ADV_LAYOUT_SCALE) {
    image->t.scale[0] = image->t.scale[1] = static_cast<float>(layout.lScale) / 100.0f;
  } else {
    image->t.scale[0] = InfoFloat(info, KUV_INFO_SCALE_X);
    image->t.scale[1] = InfoFloat(info, KUV_INFO_SCALE_Y);
  }
  image->t.dwColour = (layout.dwFlags & ADV_LAYOUT_COLOUR) ? layout.dwColour : info[KUV_INFO_COLOR];
}

// Needs the loaded sprite, since its size and own position enter the result. The layout's offset
// is added to the position itself for slot and explicit placement, but kept apart for a face.
void Place(AdvContext* c, AdvImage* image, const uint32_t* info, const AdvLayoutRecord& layout,
           const AdvLayerLoadOrder& order) {
  const float own_x = InfoFloat(info, KUV_INFO_X), own_y = InfoFloat(info, KUV_INFO_Y);
  switch (order.placement) {
    case ADV_PLACE_SLOT: {
      int32_t x, y;
      AdvCalcSlotPos(image->hSprite, order.slot, order.anchor, &x, &y);
      AdvImageTransformSetPos(&image->t, adv::WrapAdd(x, layout.lX), adv::WrapAdd(y, layout.lY), 0);
      break;
    }
    case ADV_PLACE_EXPLICIT:
      // Both values must be 0xFFFF to mean the sprite's own position; with only one of them, the
      // pair is used as plain coordinates.
      if (order.x == 0xFFFF && order.y == 0xFFFF) {
        AdvImageTransformSetPos(&image->t, adv::WrapAdd(adv::TruncToInt32(own_x), layout.lX),
                                adv::WrapAdd(adv::TruncToInt32(own_y), layout.lY), 0);
        // Written after the integer position is set, to keep the fraction: an own x of 10.5 with a
        // layout x of 3 gives 13 in the integer position and 13.5 here.
        image->t.fpos[0] = own_x + static_cast<float>(layout.lX);
        image->t.fpos[1] = own_y + static_cast<float>(layout.lY);
      } else {
        AdvImageTransformSetPos(&image->t, adv::WrapAdd(order.x, layout.lX), adv::WrapAdd(order.y, layout.lY), order.z);
      }
      break;
    case ADV_PLACE_FACE: {
      const AdvFaceSlot& face = c->faces[order.face];
      int32_t x, y;
      // The anchor is the middle of the picture's bottom edge. Anchor (400, 600) with a cell of
      // 201 x 300 gives x = 400 - 100 = 300 and y = 600 - 300 = 300. If either coordinate is -1,
      // the sprite's own position is used for both.
      if (face.lAnchorX != -1 && face.lAnchorY != -1) {
        x = adv::WrapSub(face.lAnchorX, static_cast<int32_t>(info[KUV_INFO_CELL_WIDTH] >> 1));
        y = adv::WrapSub(face.lAnchorY, static_cast<int32_t>(info[KUV_INFO_CELL_HEIGHT]));
      } else {
        x = adv::TruncToInt32(own_x);
        y = adv::TruncToInt32(own_y);
      }
      AdvImageTransformSetPos(&image->t, adv::WrapAdd(x, order.dx), adv::WrapAdd(y, order.dy), 0);
      // Held as an offset, so the face's position in pos stays free of the layout's shift.
      image->t.posOffset[0] = layout.lX;
      image->t.posOffset[1] = layout.lY;
      image->t.fposOffset[0] = static_cast<float>(layout.lX);
      image->t.fposOffset[1] = static_cast<float>(layout.lY);
      break;
    }
  }
}

void KeepFileName(AdvContext* c, AdvImage* image, int32_t file) {
  image->lFileNo = file;
  // Such a number names a variable whose text can change later, so the text of this moment is kept
  // with the image.
  if (static_cast<uint32_t>(file) & ADV_FILE_STRING_VARIABLE) {
    char name[32] = {};
    AdvGetFileName(c, name, static_cast<uint32_t>(file), false);
    std::memcpy(image->szFileName, name, 32);
  }
}

// Step 1: an image kept for a transition goes alone; otherwise the layer is cleared.
void PrepareLayer(AdvContext* c, AdvLayer* layer, const AdvLayerLoadOrder& order) {
  // The full clear is not called here, because it would also end the transition that still needs
  // the layer's other fields.
  if (layer->bCopied) {
    AdvImageReleaseNow(layer->lpImage);
    layer->lpImage = nullptr;
    // A slot goes as soon as a bit other than the child bit is set; a pure child link keeps its
    // layer number.
    if (order.clearOpSlots) {
      for (AdvLayerSlot& slot : layer->slots)
        if (slot.dwType & ~ADV_SLOT_CHILD) std::memset(&slot, 0, sizeof slot);
    }
  } else if (layer->lpImage) {
    AdvLayerClear(c, order.layer);
  }
}

}  // namespace

int AdvLayerLoadImage(AdvContext* c, const AdvLayerLoadOrder& order) {
  AdvLayer* layer = AdvLayerGet(c, order.layer);
  if (!layer) return 0;
  PrepareLayer(c, layer, order);
  // Tested after the layer was prepared, so a none file works as a clear. No display request is
  // queued for it.
  if (static_cast<uint32_t>(order.file) == ADV_FILE_NONE) return 1;
  const int32_t offset = order.placement == ADV_PLACE_FACE ? c->faces[order.face].lPriorityOffset : 0;
  NameAndLayout r = ResolveName(c, order.file, order.layer, offset);
  int32_t w, h;
  AdvScreenSize(&w, &h);
  AdvImage* image = AdvImageAlloc(ADV_IMAGE_KIND_LAYER, order.layer);
  if (!image) return 0;
  image->hSprite = AdvSpriteLoadUnlocked(r.name, w, h, r.priority);
  if (!image->hSprite) {
    // The image is not linked to the layer yet, so it must be released here; the layer stays
    // empty.
    AdvImageReleaseNow(image);
    return 0;
  }
  uint32_t info[KUV_INFO_WORDS] = {};
  KuvSpriteGetInfo(image->hSprite, info);
  Place(c, image, info, r.layout, order);
  TakeLook(image, info, r.layout);
  KeepFileName(c, image, order.file);
  AdvImageApplyLayout(image, r.layout, 0xFFFFFFFF);
  // Linked only once position, look and name are complete, and before the request that refers to
  // the layer by number.
  layer->lpImage = image;
  AdvImageApply(image);
  AdvDisplayRequestQueue(c, order.request, order.layer);
  return 1;
}

// The caller owns the returned record until it hands it to the job, which frees it. On null there
// is nothing to submit and no load is pending.
AdvSpriteLoadJobRecord* AdvSpriteLoadPrepare(AdvContext* c, int32_t file, int32_t n, int32_t sync) {
  AdvLayer* layer = AdvLayerGet(c, n);
  if (!layer) return nullptr;
  if (layer->lpImage) AdvLayerClear(c, n);
  auto* record = static_cast<AdvSpriteLoadJobRecord*>(KuvMemoryAlloc(sizeof(AdvSpriteLoadJobRecord), 1));
  if (!record) return nullptr;
  AdvImage* image = AdvImageAlloc(ADV_IMAGE_KIND_LAYER, n);
  if (!image) {
    KuvMemoryFree(record);
    return nullptr;
  }
  // From here until the job ends, the layer has an image whose sprite is not loaded yet.
  layer->lpImage = image;
  // Set before the job is handed over, so that a clear in between waits for it.
  layer->dwFlags = ADV_LAYER_LOAD_PENDING;
  *record = {c, file, n, sync, ++g_loadTicket[n]};
  // Decoded ahead on the platform's worker threads: several loads queued one after another
  // decode side by side, while the work thread still completes them in order.
  if (!sync) AdvSpritePreload(ResolveName(c, file, n, 0, false).name);
  return record;
}

void AdvSpriteLoadSetSubmit(AdvWorkSubmit submit) { g_submit = submit; }

int AdvSpriteLoadSubmit(KuvWorkProc proc, void* arg) {
  return g_submit ? g_submit(proc, arg) : KuvAttachWorkProcess(proc, arg);
}

namespace {

// The job's results, written while it holds the render lock. The layer may have been cleared
// while the lock was left for the load (a clear gives up waiting after 3000 ms): then the
// sprite is not wanted any more.
void StoreLoadResult(AdvContext* c, const AdvSpriteLoadJobRecord& job, AdvImage* image, uint32_t sprite,
                     const NameAndLayout& r) {
  AdvLayer* layer = &c->layers[job.layer];
  // The image pointer alone does not prove that this is the same load, as a newer one may have put
  // its own image there; the load number settles it.
  if (layer->lpImage != image || !AdvImageLive(image) || !(layer->dwFlags & ADV_LAYER_LOAD_PENDING) ||
      g_loadTicket[job.layer] != job.ticket) {
    // No image owns the sprite yet, so a dropped result has to release it here.
    if (sprite) KuvSpriteRelease(KuvRenderGetActive(), sprite);
    return;
  }
  // A failed load leaves the layer empty, and the pending flag goes too, so that a clear does not
  // wait for a finished job.
  if (!sprite) {
    AdvImageReleaseNow(image);
    layer->lpImage = nullptr;
    layer->dwFlags &= ~ADV_LAYER_LOAD_PENDING;
    return;
  }
  image->hSprite = sprite;
  uint32_t info[KUV_INFO_WORDS] = {};
  KuvSpriteGetInfo(sprite, info);
  const float own_x = InfoFloat(info, KUV_INFO_X), own_y = InfoFloat(info, KUV_INFO_Y);
  image->t.pos[0] = adv::WrapAdd(adv::TruncToInt32(own_x), r.layout.lX);
  image->t.pos[1] = adv::WrapAdd(adv::TruncToInt32(own_y), r.layout.lY);
  image->t.fpos[0] = static_cast<float>(r.layout.lX) + own_x;
  image->t.fpos[1] = static_cast<float>(r.layout.lY) + own_y;
  TakeLook(image, info, r.layout);
  KeepFileName(c, image, job.file);
  AdvImageApplyLayout(image, r.layout, 0xFFFFFFFF);
  image->lFileNo = job.file;  // the completion mark, written last
  // Goes after the image is complete, since a waiting clear takes it as the end of the load. The
  // image is neither applied nor given a display request here.
  layer->dwFlags &= ~ADV_LAYER_LOAD_PENDING;
}

}  // namespace

void AdvSpriteLoadJob(void* arg) {
  auto* record = static_cast<AdvSpriteLoadJobRecord*>(arg);
  // Copied and freed first, so no later path has to free the record.
  const AdvSpriteLoadJobRecord job = *record;
  KuvMemoryFree(record);
  // A synchronous job runs inside the script's run, which holds the lock already: taking it
  // again would keep it held through the load on a work-thread run.
  if (!job.sync) KuvRenderLockEnter();
  AdvContext* c = job.context;
  AdvLayer* layer = AdvLayerGet(c, job.layer);
  AdvImage* image = layer ? layer->lpImage : nullptr;
  // Tested before the load, so an outdated job costs no decoding.
  if (image && (layer->dwFlags & ADV_LAYER_LOAD_PENDING) && g_loadTicket[job.layer] == job.ticket) {
    NameAndLayout r = ResolveName(c, job.file, job.layer, 0);
    int32_t w, h;
    AdvScreenSize(&w, &h);
    // The lock is left during this call, so the layer's state must be tested again before the
    // result is stored.
    const uint32_t sprite = AdvSpriteLoadUnlocked(r.name, w, h, r.priority);
    StoreLoadResult(c, job, image, sprite, r);
    KuvDebugPrintf(KUV_LOG_TRACE, 0, "sp_load  %s, %d, %d", r.name, job.layer, job.sync);
  }
  if (!job.sync) KuvRenderLockLeave();
}

void AdvLayerShowBlack(AdvContext* c, int32_t n) {
  AdvLayer* layer = AdvLayerGet(c, n);
  if (!layer) return;
  // An existing image goes alone and the layer's other fields stay; a layer without one gets the
  // full clear.
  if (layer->lpImage) {
    AdvImageRelease(layer->lpImage);
    layer->lpImage = nullptr;
  } else {
    AdvLayerClear(c, n);
  }
  int32_t w, h;
  AdvScreenSize(&w, &h);
  AdvImage* image = AdvImageAlloc(ADV_IMAGE_KIND_LAYER, n);
  if (!image) return;
  // The name is a colour, not a file, so the layout table is not asked and the layer's plain
  // priority is used.
  image->hSprite = AdvSpriteLoadUnlocked("#FF000000", w, h, AdvLayerPriority(c, n));
  if (!image->hSprite) {
    AdvImageReleaseNow(image);
    return;
  }
  layer->lpImage = image;
  AdvImageApply(image);
  AdvDisplayRequestQueue(c, ADV_REQUEST_SP_SET_EX, n);
}
