/*
 * Collects changes to the screen as queued requests and carries them out together.
 * AdvDisplayRequestQueue stores a code with three arguments, and AdvRunDisplayRequests pops the
 * entries from context->retStack, hands each to Apply and frees it. Layers, buttons and animations
 * are looked up only at that point, so what a request names may be gone by then. AdvRunNoWait is
 * shared state: it affects the transitions of one run and is cleared when that run ends.
 */
#include "graphics/display_request.h"

#include "core/context.h"
#include "core/sjis_text.h"
#include "graphics/anim.h"
#include "graphics/image.h"
#include "graphics/layer.h"
#include "graphics/layer_load.h"
#include "platform/button.h"
#include "platform/list.h"
#include "platform/log.h"
#include "platform/memory.h"
#include "platform/render.h"
#include "platform/sprite.h"
#include "platform/time.h"
#include "script/call_records.h"
#include "util/int32.h"

// While nonzero, ApplyTransition passes on the layer's stored transition parameter instead of 0.
int32_t AdvRunNoWait = 0;

namespace {

int WindowVisible(const AdvContext* c) { return c->textWindow.bVisible ? 1 : 0; }
void ClearWindowAdvance(AdvContext* c) { c->textWindow.bAdvance = 0; }
// Only the low 16 bits of the window's value name the group: 0x10002 matches group 2. 0xFFFF means
// no group and never matches.
bool WindowButtonGroup(const AdvContext* c, int32_t group) {
  return (c->textWindow.lButtonGroup & 0xFFFF) == static_cast<uint32_t>(group) && group != 0xFFFF;
}

void LogWindowText(AdvContext* c) {
  const AdvTextWindow& w = c->textWindow;
  // The precision limits each read to the size of its field, so text that fills the field without
  // a closing zero is not read past its end.
  KuvDebugPrintf(KUV_LOG_ERROR, 0, "name=%.*s / voice=%.*s / %.*s", static_cast<int>(sizeof w.szName), w.szName,
                 static_cast<int>(sizeof w.szVoice), w.szVoice, static_cast<int>(sizeof w.szText), w.szText);
}

// Shows a layer's picture and starts its animation; SHOW is the visibility given.
void ShowLayer(AdvContext* c, int32_t n, int show) {
  AdvLayer* layer = AdvLayerGet(c, n);
  // The layer may have been erased between queueing and running; that is logged with the window's
  // text, and the run goes on with the next request.
  if (!layer || !layer->lpImage) {
    static const AdvSjisText kLine(u8"run error : 既に消されたレイヤーを表示しようとしています。drawlayer = %d");
    KuvDebugPrintf(KUV_LOG_ERROR, 0, kLine.c_str(), n);
    LogWindowText(c);
    return;
  }
  KuvSpriteViewCtrl(layer->lpImage->hSprite, show);
  AdvAnimStart(layer->lpImage->dwAnimeNo);
}

void ApplyTransition(AdvContext* c, int32_t n, bool show_first) {
  AdvLayer* layer = AdvLayerGet(c, n);
  // A layer with no transition prepared is left wholly untouched, with its sprite handles as they
  // are.
  if (!layer || layer->lTransitionState == ADV_TRANSITION_NONE) return;
  if (layer->lpImage) {
    // The new picture is made visible and its animation started before the transition is set.
    // ADV_REQUEST_CLS_TRANSITION skips this part.
    if (show_first) {
      KuvSpriteViewCtrl(layer->lpImage->hSprite, 1);
      AdvAnimStart(layer->lpImage->dwAnimeNo);
    }
    int32_t parameter = 0;
    if (AdvRunNoWait) {
      parameter = layer->lTransitionParam;
    } else {
      // Outside a no-wait run the stored parameter is reset as well, so an old value cannot turn
      // up in a later no-wait run.
      layer->lTransitionParam = 0;
    }
    KuvSpriteSetTransition(KuvRenderGetActive(), layer->hNewSprite, layer->hOldSprite, layer->lTransitionType,
                           KuvtimeGetTime(), parameter, layer->hTransition);
  } else {
    static const AdvSjisText kLine(u8"run error : 既に消されたレイヤーを表示しようとしています。tran layer = %d");
    KuvDebugPrintf(KUV_LOG_ERROR, 0, kLine.c_str(), n);
    LogWindowText(c);
  }
  // Done even when the picture was missing, so that a later request does not start a transition
  // with this pair of sprites again.
  layer->bCopied = 0;
  layer->hNewSprite = 0;
  layer->hOldSprite = 0;
}

AdvImage* ButtonImage(AdvContext* c, int32_t group, int32_t button) {
  // The numbers come straight from the request, so they are checked before they index the tables.
  // ApplyButton relies on this when it uses the group number again.
  if (group < 0 || group >= ADV_BUTTON_GROUPS || button < 0 || button >= ADV_BUTTONS_PER_GROUP) return nullptr;
  return c->buttons.groups[group].buttons[button].lpImage;
}

void ApplyButton(AdvContext* c, const AdvDisplayRequest& r) {
  AdvImage* image = ButtonImage(c, r.lArgs[0], r.lArgs[1]);
  if (!image) return;
  switch (r.dwCode) {
    case ADV_REQUEST_BUTTON_SET:
      if (WindowButtonGroup(c, r.lArgs[0])) break;  // the window shows its own buttons
      KuvSpriteViewCtrl(image->hSprite, 1);
      AdvAnimStart(image->dwAnimeNo);
      break;
    case ADV_REQUEST_BUTTON_HIDE:
    case ADV_REQUEST_BUTTON_SHOW:
      // Hide and show share this line because the third argument, not the code, gives the
      // visibility.
      KuvSpriteViewCtrl(image->hSprite, r.lArgs[2]);
      break;
    case ADV_REQUEST_BUTTON_TOGGLE:
      // The position is three times the third argument: 2 selects position 6.
      KuvButtonSetPos(static_cast<KuvHandle>(c->buttons.groups[r.lArgs[0]].hGroup), image->hSprite,
                      adv::WrapMul(r.lArgs[2], 3));
      break;
    default: break;
  }
}

void Apply(AdvContext* c, const AdvDisplayRequest& r) {
  // What the first argument means depends on the code: a layer number, a sprite handle, a button
  // group or an animation number.
  const int32_t a0 = r.lArgs[0];
  switch (r.dwCode) {
    case ADV_REQUEST_SP_SET:
    case ADV_REQUEST_SP_SET_EX:
    case ADV_REQUEST_SP_TEXT:
    case ADV_REQUEST_SP_DRAW:
    case 0xa0005: case 0xa0006: case 0xa000d: case 0xa000e: case 0xa0010:
      ShowLayer(c, a0, 1);
      break;
    case ADV_REQUEST_FACE_SET:
      // A face follows the text window: while the window is hidden its picture stays hidden too,
      // though its animation is still started.
      ShowLayer(c, a0, WindowVisible(c));
      break;
    case ADV_REQUEST_SPRITE_RELEASE:
      KuvSpriteRelease(KuvRenderGetActive(), static_cast<KuvHandle>(a0));
      break;
    case ADV_REQUEST_VIEW_SHOW:
    case ADV_REQUEST_VIEW_HIDE:
      KuvSpriteViewCtrl(static_cast<KuvHandle>(a0), r.lArgs[1]);
      break;
    case ADV_REQUEST_CLS_TRANSITION:
      ApplyTransition(c, a0, false);
      break;
    case ADV_REQUEST_TRANSITION:
      ApplyTransition(c, a0, true);
      break;
    case ADV_REQUEST_BUTTON_SET:
    case ADV_REQUEST_BUTTON_HIDE:
    case ADV_REQUEST_BUTTON_SHOW:
    case ADV_REQUEST_BUTTON_TOGGLE:
      ApplyButton(c, r);
      break;
    case ADV_REQUEST_ANIME_START:
      // Starts only a node that is loaded and not yet begun, so a repeated request does not
      // disturb a running animation. Numbers outside 1 to 128 are ignored.
      if (a0 > 0 && a0 <= 128 && AdvAnimNodeState(static_cast<uint32_t>(a0)) == ADV_ANIM_LOADED)
        AdvAnimRun(static_cast<uint32_t>(a0));
      break;
    default: break;
  }
}

}  // namespace

int AdvDisplayRequestQueue(AdvContext* context, uint32_t code, int32_t a0, int32_t a1, int32_t a2) {
  // Clearing the record first leaves no stray values in fields that are not set below.
  AdvDisplayRequest request = {};
  request.dwCode = code;
  request.lArgs[0] = a0;
  request.lArgs[1] = a1;
  request.lArgs[2] = a2;
  return AdvDisplayRequestPush(context, request);
}

int AdvRunDisplayRequests(AdvContext* context) {
  KuvRenderGetActive();
  if (context->retStack) {
    // Only entries with the display request tag are popped; the stack may hold other kinds.
    // Entries must come from the Kuv allocator, as they are freed here even if Apply ignores their
    // code.
    while (void* entry = KuvListPop(context->retStack, ADV_TAG_DISPLAY_REQUEST)) {
      Apply(context, *static_cast<AdvDisplayRequest*>(entry));
      KuvMemoryFree(entry);
    }
  }
  ClearWindowAdvance(context);
  // Reset after the loop and not inside it, so the no-wait setting holds for the whole batch. This
  // and the window flag are cleared even when there is no stack.
  AdvRunNoWait = 0;
  return 1;
}

void AdvDisplayRequestsDrop(AdvContext* context) {
  if (!context || !context->retStack) return;
  while (void* entry = KuvListPop(context->retStack, ADV_TAG_DISPLAY_REQUEST)) {
    const auto* r = static_cast<AdvDisplayRequest*>(entry);
    // A release is carried out even when the rest is discarded, because the queued request is what
    // holds the handle and the sprite would otherwise not be freed.
    if (r->dwCode == ADV_REQUEST_SPRITE_RELEASE) KuvSpriteRelease(KuvRenderGetActive(), static_cast<KuvHandle>(r->lArgs[0]));
    KuvMemoryFree(entry);
  }
}

void AdvForceRunNoWait(AdvContext* context) {
  AdvLayerShowBlack(context, 65);
  // Has to be set before the run below, which reads it in ApplyTransition and sets it back to 0 at
  // its end.
  AdvRunNoWait = 1;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "force run_no_wait");
  AdvRunDisplayRequests(context);
}
