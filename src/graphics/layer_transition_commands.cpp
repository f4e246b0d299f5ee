// Group 0x03: platform transitions between two sprites of one layer, and ".ani" animations
// attached to a layer image.
#include <cstring>

#include "core/context.h"
#include "graphics/anim.h"
#include "graphics/display_request.h"
#include "graphics/image.h"
#include "graphics/layer.h"
#include "graphics/layer_load.h"
#include "graphics/layout.h"
#include "graphics/sprite_check.h"
#include "graphics/sprite_load.h"
#include "platform/effect.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/sprite.h"
#include "script/command.h"
#include "script/interpreter.h"
#include "script/operands.h"

namespace {

// The platform transition type of a script transition number: only 0 and 1 are defined; any
// other number takes type 0.
int32_t TransitionType(int32_t number) {
  static const int32_t kTypes[] = {0, 1};
  if (number >= 0 && number < 2) return kTypes[number];
  KuvDebugPrintf(KUV_LOG_ERROR, 0, "sprite transition type error [%d]", number);
  return kTypes[0];
}

// A transition degrades to an immediate show or clear while skipping or with effects off.
bool Immediate() { return isAdvSkipIs() != 0 || KuvEffectEnableIs() == 0; }

// Callers must have checked lpImage. The reference lets them take the handle out of the image by
// writing 0.
uint32_t& ImageSprite(AdvLayer* layer) { return layer->lpImage->hSprite; }

// An old sprite kept for a transition that was never applied is ours alone: before another one
// takes its place it is released with the next run (else it would stay on screen for good).
void DropWaitingOldSprite(AdvContext* c, AdvLayer* layer) {
  if (!layer->bCopied || !layer->hOldSprite) return;
  // A sprite the image still shows belongs to the image and must not be released here.
  if (layer->lpImage && layer->lpImage->hSprite == layer->hOldSprite) return;
  // With the request refused, nothing would release the sprite later, so it goes at once.
  if (!AdvDisplayRequestQueue(c, ADV_REQUEST_SPRITE_RELEASE, static_cast<int32_t>(layer->hOldSprite)))
    KuvSpriteRelease(KuvRenderGetActive(), layer->hOldSprite);
  layer->hOldSprite = 0;
}

// The picture moves from the image to hOldSprite, and the image stays with sprite 0. Whatever
// sprite the image holds when sp_transition runs becomes the new side, so this command has to come
// first.
int CmdSpCopyImage(AdvContext* c) {
  AdvArgs args(c);
  const int32_t n = args.Int();
  AdvLayer* layer = AdvSpriteLayerArg(c, n);
  if (!layer) return 0;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "sp_copy_image %d", n);
  // The cancel call runs only when a transition exists, and only a cancelled removal goes on to
  // release the layer. The image's handle is zeroed first, so that the release finds no sprite
  // there.
  if (layer->lTransitionState != ADV_TRANSITION_NONE && KuvSpriteCancelTransition(layer->hTransition) &&
      layer->lTransitionState == ADV_TRANSITION_REMOVE) {
    if (layer->lpImage) ImageSprite(layer) = 0;
    AdvLayerRelease(c, n);
  }
  // This has to come before hOldSprite is overwritten, or the layer's reference to a waiting
  // sprite would be lost.
  DropWaitingOldSprite(c, layer);
  layer->bCopied = 1;
  layer->hOldSprite = layer->lpImage ? ImageSprite(layer) : 0;
  if (layer->lpImage) ImageSprite(layer) = 0;
  return 1;
}

// Only the new side is taken from the image; the old side is the hOldSprite left by sp_copy_image.
// A layer without an image counts as success, while a missing transition handle fails the command
// even when the change would be immediate.
int CmdSpTransition(AdvContext* c) {
  AdvArgs args(c);
  const int32_t n = args.Int(), number = args.Int(), parameter = args.Int();
  AdvLayer* layer = AdvSpriteLayerArg(c, n);
  if (!layer) return 0;
  if (!AdvLayerTransitionHandle(c, n)) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "sprite create transition handle error");
    return 0;
  }
  if (!layer->lpImage) return 1;
  layer->hNewSprite = ImageSprite(layer);
  layer->lTransitionParam = parameter;
  layer->lTransitionType = TransitionType(number);
  if (Immediate()) {
    KuvSpriteRelease(KuvRenderGetActive(), layer->hOldSprite);
    // With the handle and bCopied cleared, DropWaitingOldSprite cannot release the same sprite
    // again.
    layer->hOldSprite = 0;
    layer->bCopied = 0;
    layer->lTransitionState = ADV_TRANSITION_NONE;
    AdvDisplayRequestQueue(c, ADV_REQUEST_SP_SET, n);
    KuvDebugPrintf(KUV_LOG_TRACE, 0, "[skip]sp_transition %d, %d, %d", n, number, parameter);
    return 1;
  }
  layer->lTransitionState = ADV_TRANSITION_NEW;
  AdvDisplayRequestQueue(c, ADV_REQUEST_TRANSITION, n);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "sp_transition %d, %d, %d", n, number, parameter);
  return 1;
}

// The layer's sprite goes out with no successor: hNewSprite is 0 and the state becomes
// ADV_TRANSITION_REMOVE. The image itself stays on the layer, without a sprite.
int CmdSpClsTransition(AdvContext* c) {
  AdvArgs args(c);
  const int32_t n = args.Int(), number = args.Int(), parameter = args.Int();
  AdvLayer* layer = AdvSpriteLayerArg(c, n);
  if (!layer) return 0;
  // A removal under way is left to run. Cancelling one would release the layer, and with it the
  // image whose sprite is read below.
  if (!layer->lpImage || layer->lTransitionState == ADV_TRANSITION_REMOVE) return 1;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "sp_cls_transition  %d, %d, %d", n, number, parameter);
  if (Immediate()) {
    if (!AdvLayerClear(c, n)) KuvDebugPrintf(KUV_LOG_ERROR, 0, "sprite cls error [%d]", n);
    return 1;
  }
  if (!AdvLayerTransitionHandle(c, n)) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "sprite create transition handle error [cls]");
    return 0;
  }
  AdvLayerCancelTransition(c, n);
  DropWaitingOldSprite(c, layer);
  layer->lTransitionState = ADV_TRANSITION_REMOVE;
  layer->bCopied = 1;
  layer->hNewSprite = 0;
  layer->hOldSprite = ImageSprite(layer);
  layer->lTransitionType = TransitionType(number);
  layer->lTransitionParam = parameter;
  ImageSprite(layer) = 0;
  AdvDisplayRequestQueue(c, ADV_REQUEST_CLS_TRANSITION, n);
  return 1;
}

// sp_set_transition step 1: no movie loop, no recorded operations; child links stay.
void DropRecordedOperations(AdvLayer* layer) {
  layer->lMovieLoop = 0;
  // The top four bits hold the links: 0x20000003 becomes 0x20000000, and 0x00000003 becomes 0.
  for (AdvLayerSlot& slot : layer->slots) slot.dwType &= 0xF0000000u;
}

// Step 11: the new sprite is centred on the old one (arithmetic shifts on the rectangle words).
void CentreOnOld(AdvImage* image, const int32_t* old_rect, const int32_t* new_rect) {
  const int32_t dx = (new_rect[2] - old_rect[2]) >> 1;
  // Heights of 400 (old) and 600 (new) give dy = 100, which is taken off pos[1]. A difference of
  // -3 gives -2, because the shift rounds down where a division would give -1.
  const int32_t dy = ((new_rect[3] - new_rect[1]) - (old_rect[3] - old_rect[1])) >> 1;
  image->t.pos[0] -= dx;
  image->t.pos[1] -= dy;
  image->t.fpos[0] -= static_cast<float>(dx);
  image->t.fpos[1] -= static_cast<float>(dy);
}

// Does the work of sp_copy_image, a load and sp_transition in one command. The order matters:
// cancel the running transition, read the old sprite, keep it in hOldSprite, and only then load
// the new one into the same image, which starts from the old one's priority, render mode and
// transform.
int CmdSpSetTransition(AdvContext* c) {
  AdvArgs args(c);
  const int32_t file = args.Int(), n = args.Int(), number = args.Int(), parameter = args.Int();
  AdvLayer* layer = AdvSpriteLayerArg(c, n);
  if (!layer) return 0;
  // This happens before the file is looked at, so a call with ADV_FILE_NONE only drops the
  // operations and still succeeds.
  DropRecordedOperations(layer);
  if (static_cast<uint32_t>(file) == ADV_FILE_NONE) return 1;
  AdvImage* image = layer->lpImage;
  if (!image) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "sprite transition error : no image [%d]", n);
    return 0;
  }
  char name[33] = {};
  AdvGetFileName(c, name, static_cast<uint32_t>(file), true);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "sp_set_transition  %s, %d, %d, %d", name, n, number, parameter);
  if (!AdvLayerTransitionHandle(c, n)) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "sprite create transition handle error [%s]", name);
    return 0;
  }
  AdvLayerCancelTransition(c, n);
  // Cancelling a removal releases the layer: then there is no picture to go from.
  image = layer->lpImage;
  if (!image) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "sprite transition error : no image [%d]", n);
    return 0;
  }
  const uint32_t old_sprite = image->hSprite;
  int32_t old_rect[4] = {};
  KuvSpriteGetRect(old_sprite, old_rect);
  DropWaitingOldSprite(c, layer);
  layer->bCopied = 1;
  layer->hOldSprite = old_sprite;
  layer->lTransitionType = TransitionType(number);
  layer->lTransitionParam = parameter;

  uint32_t old_info[KUV_INFO_WORDS] = {};
  KuvSpriteGetInfo(old_sprite, old_info);
  int32_t priority = static_cast<int32_t>(old_info[KUV_INFO_PRIORITY]);
  char load_name[33] = {};
  std::memcpy(load_name, name, 32);
  AdvLayoutRecord record;
  if (AdvLayoutFind(name, &record)) {
    // The record's file replaces the script's name. Only 32 of the 33 bytes are filled, so a name
    // without a NUL still ends.
    std::memset(load_name, 0, sizeof load_name);
    std::memcpy(load_name, record.szFile, 32);
    priority += record.lPriorityClass * ADV_LAYOUT_PRIORITY_STEP;
    image->layout = record;
  }
  int32_t w, h;
  AdvScreenSize(&w, &h);
  const uint32_t sprite = AdvSpriteLoadUnlocked(load_name, w, h, priority);
  // If the load fails, the image is left with sprite 0 and the old sprite waits in hOldSprite with
  // bCopied set, where the next DropWaitingOldSprite finds it.
  image->hSprite = sprite;
  if (!sprite) return 0;

  layer->hNewSprite = sprite;
  image->lFileNo = file;
  if (static_cast<uint32_t>(file) & ADV_FILE_STRING_VARIABLE) std::memcpy(image->szFileName, name, 32);
  // Set before the layout is applied, so a record with its own render mode has the last word.
  KuvSpriteSetRenderMode(sprite, static_cast<int32_t>(old_info[KUV_INFO_RENDER_MODE]));
  int32_t new_rect[4] = {};
  KuvSpriteGetRect(sprite, new_rect);
  // The stored rectangle belongs to the old picture, so one in use is replaced by the new
  // picture's.
  if (image->t.bRect) std::memcpy(image->t.rect, new_rect, sizeof new_rect);
  CentreOnOld(image, old_rect, new_rect);
  AdvImageApply(image);
  // An animation the image already has is kept by masking out its bit; without one, the layout may
  // load its own. If no record was found, the image's earlier layout is applied to the new sprite.
  AdvImageApplyLayout(image, image->layout, image->dwAnimeNo ? ~uint32_t{ADV_LAYOUT_ANIME} : 0xFFFFFFFFu);

  if (Immediate()) {
    AdvDisplayRequestQueue(c, ADV_REQUEST_SPRITE_RELEASE, static_cast<int32_t>(layer->hOldSprite));
    layer->hOldSprite = 0;
    layer->bCopied = 0;
    AdvDisplayRequestQueue(c, ADV_REQUEST_SP_SET, n);
    layer->lTransitionState = ADV_TRANSITION_NONE;
  } else {
    AdvDisplayRequestQueue(c, ADV_REQUEST_TRANSITION, n);
    layer->lTransitionState = ADV_TRANSITION_NEW;
  }
  return 1;
}

// The part of sp_set_anime and sp_set_anime_ex after their own checks: the previous animation is
// released, the layout copy loads the new one, and it starts now or at the next run.
void AttachAnimation(AdvContext* c, AdvImage* image, const char* name, int32_t start, bool ex) {
  if (image->dwAnimeNo > ADV_ANIM_SLOTS) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "*** ERROR AdvAnimUnload %d (1-128)", image->dwAnimeNo);
  } else {
    AdvAnimNodeRelease(image->dwAnimeNo);
  }
  // AdvImageApplyLayout masks with dwFlags and ignores a record whose flags are 0, so without this
  // bit the animation would not load.
  image->layout.dwFlags |= ADV_LAYOUT_ANIME;
  std::memset(image->layout.szAnime, 0, sizeof image->layout.szAnime);
  std::memcpy(image->layout.szAnime, name, strnlen(name, sizeof image->layout.szAnime));
  const AdvLayoutRecord copy = image->layout;
  AdvImageApplyLayout(image, copy, ADV_LAYOUT_ANIME);
  const uint32_t number = image->dwAnimeNo;
  if (ex && number > ADV_ANIM_SLOTS) KuvDebugPrintf(KUV_LOG_ERROR, 0, "*** ERROR AdvAnimStart %d (1-128)", number);
  // A nonzero start waits for the display request. Zero starts the animation here, except that the
  // ex form does not start number 0.
  if (start) {
    AdvDisplayRequestQueue(c, ADV_REQUEST_ANIME_START, static_cast<int32_t>(number));
  } else if (!ex || number) {
    AdvAnimStart(number);
  }
}

int CmdSpSetAnime(AdvContext* c) {
  AdvArgs args(c);
  const int32_t n = args.Int();
  const AdvFileName name = args.FileName(true);
  const int32_t start = args.Int();
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "sp_set_anime  %d, %s, %d", n, name.c_str(), start);
  AdvLayer* layer = AdvSpriteLayerArg(c, n);
  if (!layer) return 0;
  if (!layer->lpImage) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "not image : sp_set_anime %d", n);
    return 1;
  }
  AttachAnimation(c, layer->lpImage, name.c_str(), start, false);
  return 1;
}

int CmdSpSetAnimeEx(AdvContext* c) {
  AdvArgs args(c);
  const int32_t n = args.Int();
  const int32_t file = args.Int();
  const int32_t start = args.Int();
  int32_t extra[8];
  for (int32_t& v : extra) v = args.Int();
  // As unsigned, -1 becomes 0xFFFFFFFF, so this one test rejects negative numbers too.
  if (static_cast<uint32_t>(n) >= ADV_LAYER_COUNT) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "illegal layer : sp_set_anime_ex %d", n);
    return 0;
  }
  char name[33] = {};
  AdvGetFileName(c, name, static_cast<uint32_t>(file), true);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "sp_set_anime_ex  %d, %s, %d, %d, %d, %d, %d, %d, %d, %d, %d", n, name, start,
                 extra[0], extra[1], extra[2], extra[3], extra[4], extra[5], extra[6], extra[7]);
  AdvImage* image = c->layers[n].lpImage;
  if (!image) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "not image : sp_set_anime_ex %d", n);
    return 1;
  }
  AttachAnimation(c, image, name, start, true);
  return 1;
}

int CmdSpAnimeClear(AdvContext* c) {
  AdvArgs args(c);
  const int32_t n = args.Int();
  AdvLayer* layer = AdvSpriteLayerArg(c, n);
  if (!layer) return 0;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "sp_anime_clear %d", n);
  if (layer->lpImage) AdvAnimUnload(layer->lpImage->dwAnimeNo);
  return 1;
}

const AdvCommandEntry kCommands[] = {
    {0x03000d, "sp_cls_transition", CmdSpClsTransition},
    {0x030021, "sp_anime_clear", CmdSpAnimeClear},
    {0x030032, "sp_set_transition", CmdSpSetTransition},
    {0x030033, "sp_copy_image", CmdSpCopyImage},
    {0x030034, "sp_transition", CmdSpTransition},
    {0x030039, "sp_set_anime", CmdSpSetAnime},
    {0x03005c, "sp_set_anime_ex", CmdSpSetAnimeEx},
};
const AdvCommandRegistration kRegistration(kCommands);

}  // namespace
