/*
 * Layers in the context tie an image record to a transition, a shake, child slots and a text list.
 * The per-frame update runs shakes and finished transitions layer by layer, then lets children
 * take over their parents' composed state. Teardown goes through one routine that either releases
 * sprites at once or queues them, and leaves the layer zeroed but with its text list attached.
 * While a layer is being removed by a transition its sprite handles need special care, so
 * clearing, cancelling and finishing each sort them out before that routine runs.
 */
#include "graphics/layer.h"

#include <cstring>

#include "core/context.h"
#include "graphics/display_request.h"
#include "graphics/image.h"
#include "graphics/raster.h"
#include "graphics/sprite_load.h"
#include "graphics/work_wait.h"
#include "script/call_records.h"
#include "platform/render.h"
#include "platform/sprite.h"
#include "platform/time.h"
#include "util/int32.h"

// Nonzero selects the grid of slots 0 to 20 in SlotX, zero the grid of slots 1 to 9.
int32_t AdvPosSlot21Mode = 1;

namespace {

// Kept outside the layer records because those are wiped with memset; each layer only holds a
// pointer to its list.
AdvLayerTextList g_textLists[ADV_LAYER_COUNT];

// The wipe also clears the text list pointer, so it is set again here.
void Zero(AdvLayer* layer, int32_t n) {
  std::memset(static_cast<void*>(layer), 0, sizeof *layer);
  layer->VecTagTextPtr = &g_textLists[n];
}

// An old sprite kept for a transition that was never applied belongs to nobody else.
void ReleaseWaitingOldSprite(AdvLayer* layer, bool queued) {
  if (!layer->bCopied || !layer->hOldSprite) return;
  // When the image holds the same handle, the image's own release takes care of it; releasing it
  // here too would free it twice.
  if (layer->lpImage && layer->lpImage->hSprite == layer->hOldSprite) return;
  if (queued) {
    AdvDisplayRequest request = {};
    request.dwCode = ADV_REQUEST_SPRITE_RELEASE;
    request.lArgs[0] = static_cast<int32_t>(layer->hOldSprite);
    if (AdvDisplayRequestPush(AdvContextGet(), request)) {
      layer->hOldSprite = 0;
      return;
    }
  }
  KuvSpriteRelease(KuvRenderGetActive(), layer->hOldSprite);
  layer->hOldSprite = 0;
}

// The old sprite goes first because its check reads the image's sprite, which the image release
// wipes. A null lpImage is accepted by both image releases.
void ReleaseParts(AdvLayer* layer, int32_t n, bool now) {
  AdvFxRelease(&layer->lpFx);
  ReleaseWaitingOldSprite(layer, !now);
  if (now) {
    AdvImageReleaseNow(layer->lpImage);
  } else {
    AdvImageRelease(layer->lpImage);
  }
  if (layer->hTransition) KuvSpriteReleaseTransitionHandle(layer->hTransition);
  g_textLists[n].clear();
  Zero(layer, n);
}

// Copies the parent's shake so that children move with it, since AdvImageFollow does not carry it.
// Axis 0 is vertical, 1 horizontal, 2 both.
void ShakeChildren(AdvContext* c, const AdvLayer& layer, const AdvImage& image) {
  for (const AdvLayerSlot& slot : layer.slots) {
    if (!(slot.dwType & ADV_SLOT_CHILD)) continue;
    AdvLayer* child = AdvLayerGet(c, slot.lSource);
    if (!child || !child->lpImage) continue;
    if (layer.lShakeAxis == 1 || layer.lShakeAxis == 2) child->lpImage->frame.shakeX = image.frame.shakeX;
    if (layer.lShakeAxis == 0 || layer.lShakeAxis == 2) child->lpImage->frame.shakeY = image.frame.shakeY;
  }
}

// Amplitude 10 gives -5 to 4. Zero or less counts as 1, which always gives 0 and avoids a division
// by zero; the mask keeps the remainder from being negative.
int32_t ShakeStep(int32_t amplitude) {
  const int32_t a = amplitude > 0 ? amplitude : 1;
  const int32_t r = static_cast<int32_t>(KuvRandomEx() & 0x7FFFFFFF);
  return r % a - (a >> 1);
}

// A duration of -1 shakes until something else stops it. The unsigned subtraction keeps the
// elapsed time right when the clock wraps.
void UpdateShake(AdvContext* c, AdvLayer* layer) {
  AdvImage* image = layer->lpImage;
  const uint32_t elapsed = KuvtimeGetTime() - layer->dwShakeStart;
  if (layer->lShakeDuration == -1 || elapsed < static_cast<uint32_t>(layer->lShakeDuration)) {
    switch (layer->lShakeAxis) {
      case 0: image->frame.shakeY += ShakeStep(layer->lShakeAmplitude); break;
      case 1: image->frame.shakeX += ShakeStep(layer->lShakeAmplitude); break;
      case 2:
        image->frame.shakeX += ShakeStep(layer->lShakeAmplitude);
        image->frame.shakeY += ShakeStep(layer->lShakeAmplitude);
        break;
      default: break;
    }
    ShakeChildren(c, *layer, *image);
    return;
  }
  // The children's shake fields are cleared as well. A child with its own shake flag then has
  // duration 0 and ends at its next update.
  layer->dwFlags &= ~ADV_LAYER_SHAKE;
  layer->lShakeAxis = layer->lShakeAmplitude = layer->lShakeDuration = 0;
  layer->dwShakeStart = 0;
  for (const AdvLayerSlot& slot : layer->slots) {
    if (!(slot.dwType & ADV_SLOT_CHILD)) continue;
    AdvLayer* child = AdvLayerGet(c, slot.lSource);
    if (child) {
      child->lShakeAxis = child->lShakeAmplitude = child->lShakeDuration = 0;
      child->dwShakeStart = 0;
    }
  }
}

void UpdateTransitionEnd(AdvContext* c, int32_t n) {
  AdvLayer* layer = &c->layers[n];
  if (!layer->hTransition || KuvSpriteGetTransitionState(layer->hTransition) != KUV_TRANSITION_DONE) return;
  KuvSpriteCancelTransition(layer->hTransition);
  if (layer->lTransitionState == ADV_TRANSITION_REMOVE) {
    // Emptied first so that the release does not free this handle along with the image.
    layer->lpImage->hSprite = 0;
    AdvLayerRelease(c, n);
  }
  layer->lTransitionState = ADV_TRANSITION_NONE;
}

// Only layers 0 to 63 act as parents. Going upwards lets a child that is itself a parent pass on
// its new state in the same frame, provided its number is higher than its parent's.
void FollowParents(AdvContext* c) {
  for (int32_t n = 0; n < 64; ++n) {
    AdvLayer& parent = c->layers[n];
    if (!parent.lpImage || !(parent.dwFlags & ADV_LAYER_HAS_SLOTS)) continue;
    for (const AdvLayerSlot& slot : parent.slots) {
      if (!(slot.dwType & ADV_SLOT_CHILD)) continue;
      AdvLayer* child = AdvLayerGet(c, slot.lSource);
      if (child && child->lpImage) AdvImageFollow(child->lpImage, parent.lpImage);
    }
  }
}

// Slots mark where the picture's middle goes. With a screen of 1280 and a width of 400, slot 10
// gives 10 * 64 - 200 = 440; slots outside the grid put the picture just off the left or right
// edge.
int32_t SlotX(int32_t slot, int32_t w, int32_t screen_w) {
  if (AdvPosSlot21Mode) {
    if (slot < 0) return -w;
    if (slot > 20) return screen_w;
    return slot * (screen_w / 20) - (w >> 1);
  }
  // Here slot 1 centres on the left edge and slot 9 on the right; slot 5 gives 4 * 160 - 200 =
  // 440.
  if (slot <= 0) return -w;
  if (slot >= 10) return screen_w;
  return (slot - 1) * (screen_w / 8) - (w >> 1);
}

}  // namespace

AdvLayer* AdvLayerGet(AdvContext* context, int32_t n) {
  if (!context || n < 0 || n >= ADV_LAYER_COUNT) return nullptr;
  return &context->layers[n];
}

// A higher layer number gives a lower value: with base 0, layer 0 has 4999 and layer 10 has 4989.
int32_t AdvLayerPriority(const AdvContext* context, int32_t n) {
  return adv::WrapAdd(adv::WrapSub(context->priorityBase, n), 4999);
}

void AdvLayerRelease(AdvContext* context, int32_t n) {
  AdvLayer* layer = AdvLayerGet(context, n);
  if (layer) ReleaseParts(layer, n, true);
}

int AdvLayerClear(AdvContext* context, int32_t n) {
  AdvLayer* layer = AdvLayerGet(context, n);
  if (!layer) return 1;
  // The condition holds while the load is pending and has not yet given the image a sprite; the
  // record must not be wiped before then.
  if (layer->dwFlags & ADV_LAYER_LOAD_PENDING) {
    AdvWaitForWork([layer] {
      return (layer->dwFlags & ADV_LAYER_LOAD_PENDING) && layer->lpImage && layer->lpImage->hSprite == 0;
    });
  }
  // The removal keeps the picture's sprite in hOldSprite. Handing it back to the image lets the
  // queued release free it, and emptying the field leaves one owner.
  if (layer->lTransitionState == ADV_TRANSITION_REMOVE && layer->lpImage) {
    layer->lpImage->hSprite = layer->hOldSprite;
    layer->hOldSprite = 0;
  }
  ReleaseParts(layer, n, false);
  return 1;
}

int AdvLayerCancelTransition(AdvContext* context, int32_t n) {
  AdvLayer* layer = AdvLayerGet(context, n);
  if (!layer || layer->lTransitionState == ADV_TRANSITION_NONE) return 1;
  // If the platform refuses to cancel, the layer is left untouched and 0 is returned.
  if (!KuvSpriteCancelTransition(layer->hTransition)) return 0;
  if (layer->lTransitionState == ADV_TRANSITION_REMOVE) {
    if (layer->lpImage) layer->lpImage->hSprite = 0;
    AdvLayerRelease(context, n);
  }
  return 1;
}

// Created on first use and kept until the layer's parts are released; if creation gives 0, the
// next call tries again.
uint32_t AdvLayerTransitionHandle(AdvContext* context, int32_t n) {
  AdvLayer* layer = AdvLayerGet(context, n);
  if (!layer) return 0;
  if (!layer->hTransition) layer->hTransition = KuvSpriteCreateTransitionHandle();
  return layer->hTransition;
}

// Shakes come before the transition check because that may release the layer and its image.
// Parents are followed last, so layers removed in this frame are skipped.
void AdvLayerUpdate(AdvContext* context) {
  for (int32_t n = 0; n < ADV_LAYER_COUNT; ++n) {
    AdvLayer* layer = &context->layers[n];
    if (!layer->lpImage) continue;
    if (layer->dwFlags & ADV_LAYER_SHAKE) UpdateShake(context, layer);
    UpdateTransitionEnd(context, n);
  }
  FollowParents(context);
}

void AdvLayerResetAll(AdvContext* context) {
  for (int32_t n = 0; n < ADV_LAYER_COUNT; ++n) AdvLayerRelease(context, n);
  // All bits set makes lLayer -1, which AdvLayerGet refuses, so AdvFaceShow passes over empty face
  // slots.
  std::memset(context->faces, 0xFF, sizeof context->faces);
  for (int32_t n = 0; n < ADV_LAYER_COUNT; ++n) {
    g_textLists[n].clear();
    context->layers[n].VecTagTextPtr = &g_textLists[n];
  }
  // The reset drops the queue afterwards: sprites whose release is queued go now, or the old
  // pictures would stay on screen.
  AdvDisplayRequestsDrop(context);
}

void AdvLayerReleaseAll(AdvContext* context) { AdvLayerResetAll(context); }

void AdvFaceShow(AdvContext* context, int show) {
  for (const AdvFaceSlot& face : context->faces) {
    AdvLayer* layer = AdvLayerGet(context, face.lLayer);
    if (!layer || !layer->lpImage) continue;
    // During a transition the old picture has its own sprite, so both are switched together.
    if (layer->lTransitionState != ADV_TRANSITION_NONE) KuvSpriteViewCtrl(layer->hOldSprite, show);
    KuvSpriteViewCtrl(layer->lpImage->hSprite, show);
  }
}

void AdvCalcSlotPos(uint32_t sprite, int32_t slot, int32_t anchor, int32_t* x, int32_t* y) {
  uint32_t info[KUV_INFO_WORDS] = {};
  KuvSpriteGetInfo(sprite, info);
  const int32_t w = static_cast<int32_t>(info[KUV_INFO_WIDTH]), h = static_cast<int32_t>(info[KUV_INFO_HEIGHT]);
  int32_t screen_w, screen_h;
  AdvScreenSize(&screen_w, &screen_h);
  *x = SlotX(slot, w, screen_w);
  // With a screen height of 720 and a picture height of 600, anchor 1 gives 420, the middle on the
  // bottom edge, and anchor 2 gives 120, the foot on that edge.
  switch (anchor) {
    case 0: *y = 0; break;
    case 1: *y = screen_h - (h >> 1); break;
    case 2: *y = screen_h - h; break;
    default: *y = *x; break;
  }
}

// Converts the whole-number result, so the position never has a fraction.
void AdvCalcSlotPosFloat(uint32_t sprite, int32_t slot, int32_t anchor, float* x, float* y) {
  int32_t ix, iy;
  AdvCalcSlotPos(sprite, slot, anchor, &ix, &iy);
  *x = static_cast<float>(ix);
  *y = static_cast<float>(iy);
}

// Empties the texts only; the layer's pointer to the list stays valid.
void AdvLayerTextClear(AdvContext*, int32_t n) {
  if (n >= 0 && n < ADV_LAYER_COUNT) g_textLists[n].clear();
}
