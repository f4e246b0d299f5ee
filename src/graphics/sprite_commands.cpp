// Group 0x03: loading, showing and clearing layer pictures, the face slots and sp_load.
#include <algorithm>
#include <cstring>

#include "core/context.h"
#include "graphics/display_request.h"
#include "graphics/image.h"
#include "graphics/layer.h"
#include "graphics/layer_load.h"
#include "graphics/sprite_check.h"
#include "graphics/sprite_load.h"
#include "graphics/work_wait.h"
#include "platform/log.h"
#include "platform/memory.h"
#include "platform/sprite.h"
#include "script/command.h"
#include "script/operands.h"
#include "util/int32.h"

namespace {

// The layer's sprite, or 0 when it has no image or the image no sprite.
uint32_t LayerSprite(const AdvLayer* layer) { return layer && layer->lpImage ? layer->lpImage->hSprite : 0; }

int CmdSpSet(AdvContext* c) {
  AdvArgs args(c);
  AdvLayerLoadOrder order;
  order.file = args.Int();
  order.layer = args.Int();
  order.slot = args.Int();
  order.anchor = args.Int();
  order.placement = ADV_PLACE_SLOT;
  order.request = ADV_REQUEST_SP_SET;
  // All arguments have been taken by now, and the number is checked before AdvLayerLoadImage gets
  // the order.
  if (!AdvSpriteLayerArg(c, order.layer)) return 0;
  const int result = AdvLayerLoadImage(c, order);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "sp_set  %s, %d, %d", AdvSpriteTraceName(c, order.file).text, order.layer, order.slot);
  return result;
}

// Works like sp_set, but the position comes from x, y and z instead of a slot and anchor, and the
// order also asks for the layer's operation slots to be cleared.
int CmdSpSetEx(AdvContext* c) {
  AdvArgs args(c);
  AdvLayerLoadOrder order;
  order.file = args.Int();
  order.layer = args.Int();
  order.x = args.Int();
  order.y = args.Int();
  order.z = args.Int();
  order.placement = ADV_PLACE_EXPLICIT;
  order.request = ADV_REQUEST_SP_SET_EX;
  order.clearOpSlots = true;
  if (!AdvSpriteLayerArg(c, order.layer)) return 0;
  const int result = AdvLayerLoadImage(c, order);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "sp_set_ex  %s, %d, %d, %d, %d", AdvSpriteTraceName(c, order.file).text,
                 order.layer, order.x, order.y, order.z);
  return result;
}

// A failed clear is logged and not returned, so the loops in sp_cls and sp_cls_ex go on to the
// remaining layers.
void ClearLogged(AdvContext* c, int32_t n) {
  if (!AdvLayerClear(c, n)) KuvDebugPrintf(KUV_LOG_ERROR, 0, "sprite cls error [%d]", n);
}

int CmdSpCls(AdvContext* c) {
  AdvArgs args(c);
  const int32_t n = args.Int();
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "sp_cls  %d", n);
  // Must come before the layer check, which would refuse -1 as out of range. This form passes over
  // layers without an image.
  if (n == -1) {
    for (int32_t i = 0; i < ADV_LAYER_COUNT; ++i)
      if (c->layers[i].lpImage) ClearLogged(c, i);
    return 1;
  }
  if (!AdvSpriteLayerArg(c, n)) return 0;
  ClearLogged(c, n);
  return 1;
}

int CmdSpClsEx(AdvContext* c) {
  AdvArgs args(c);
  const int32_t first = args.Int();
  const int32_t count = args.Int();
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "sp_cls_ex  %d, %d", first, count);
  if (!AdvSpriteLayerArg(c, first)) return 0;
  // The sum is made in 64 bits because first + count can exceed int32. The end is cut to the
  // table: first 120 with count 20 gives 128, so layers 120 to 127 are cleared. A zero or negative
  // count makes the end equal to first and clears nothing.
  const int64_t end = count > 0 ? std::min<int64_t>(int64_t{first} + count, ADV_LAYER_COUNT) : first;
  for (int64_t i = first; i < end; ++i) ClearLogged(c, static_cast<int32_t>(i));
  return 1;
}

int CmdFaceInit(AdvContext* c) {
  AdvArgs args(c);
  const int32_t face = args.Int(), layer = args.Int(), x = args.Int(), y = args.Int(), step = args.Int();
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "face_init  %d, %d, %d, %d, %d", face, layer, x, y, step);
  if (!AdvSpriteIndexArg(face, ADV_FACE_SLOT_COUNT) || !AdvSpriteLayerArg(c, layer)) return 0;
  // Only fills the slot; the picture comes with face_set. The second field is -134 times step, so
  // step 2 stores -268, and WrapMul lets a huge step wrap instead of overflowing a signed product.
  c->faces[face] = {layer, adv::WrapMul(-ADV_LAYOUT_PRIORITY_STEP, step), x, y};
  return 1;
}

// The layer of face slot FACE, checked: a slot never initialised names layer -1.
AdvLayer* FaceLayer(AdvContext* c, int32_t face) {
  // The face number is checked first because it indexes the table that supplies the layer number.
  if (!AdvSpriteIndexArg(face, ADV_FACE_SLOT_COUNT)) return nullptr;
  return AdvSpriteLayerArg(c, c->faces[face].lLayer);
}

int CmdFaceSet(AdvContext* c) {
  AdvArgs args(c);
  AdvLayerLoadOrder order;
  order.file = args.Int();
  order.face = args.Int();
  order.dx = args.Int();
  order.dy = args.Int();
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "face_set  %s, %d, %d, %d", AdvSpriteTraceName(c, order.file).text, order.face,
                 order.dx, order.dy);
  // Called for its checks alone. Once it succeeds, both the face slot and the layer number stored
  // in it are in range.
  if (!FaceLayer(c, order.face)) return 0;
  order.layer = c->faces[order.face].lLayer;
  order.placement = ADV_PLACE_FACE;
  order.request = ADV_REQUEST_FACE_SET;
  return AdvLayerLoadImage(c, order);
}

int CmdFaceCls(AdvContext* c) {
  AdvArgs args(c);
  const int32_t face = args.Int();
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "face_cls  %d", face);
  if (!FaceLayer(c, face)) return 0;
  // The slot's own record stays as face_init left it, so a later face_set can use it again.
  AdvLayerRelease(c, c->faces[face].lLayer);
  return 1;
}

int CmdSpCreate(AdvContext* c) {
  AdvArgs args(c);
  const int32_t n = args.Int(), file = args.Int(), x = args.Int(), y = args.Int(), w = args.Int(), h = args.Int();
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "sp_create %d, %s, %d, %d, %d, %d", n, AdvSpriteTraceName(c, file).text, x, y, w, h);
  AdvLayer* layer = AdvSpriteLayerArg(c, n);
  if (!layer) return 0;
  // Done before the file test, so sp_create without a file just empties the layer and succeeds.
  if (layer->lpImage) AdvLayerClear(c, n);
  if (static_cast<uint32_t>(file) == ADV_FILE_NONE) return 1;
  char name[33] = {};
  AdvGetFileName(c, name, static_cast<uint32_t>(file), true);
  AdvImage* image = AdvImageAlloc(ADV_IMAGE_KIND_LAYER, n);
  if (!image) return 0;
  // The image is not attached to the layer until its sprite exists and its fields are filled, so a
  // failure leaves the layer without a picture.
  image->hSprite = AdvSpriteLoadUnlocked(name, w, h, AdvLayerPriority(c, n));
  if (!image->hSprite) {
    // Released at once: a record left linked would be linked again by the next load.
    AdvImageReleaseNow(image);
    return 0;
  }
  image->lFileNo = file;
  // Such a number refers to a string variable, whose text can change later, so the name read now
  // is kept with the image. All 32 bytes are copied, and a full-length name has no NUL among them.
  if (static_cast<uint32_t>(file) & ADV_FILE_STRING_VARIABLE) std::memcpy(image->szFileName, name, 32);
  image->t.pos[0] = x;
  image->t.pos[1] = y;
  // The position is held both as integers and as floats, and the two must agree.
  image->t.fpos[0] = static_cast<float>(x);
  image->t.fpos[1] = static_cast<float>(y);
  layer->lpImage = image;
  // The sprite is not shown here: the request waits in the queue until the display requests are
  // applied, for example by run.
  AdvDisplayRequestQueue(c, ADV_REQUEST_VIEW_SHOW, static_cast<int32_t>(image->hSprite), 1);
  return 1;
}

int CmdSpLoad(AdvContext* c) {
  AdvArgs args(c);
  const int32_t file = args.Int(), n = args.Int(), sync = args.Int();
  if (!AdvSpriteLayerArg(c, n)) return 0;
  // Unlike sp_create, no file means no change: the layer keeps its picture.
  if (static_cast<uint32_t>(file) == ADV_FILE_NONE) return 1;
  // The record carries everything the job needs, because the same job function may run on the work
  // thread or right here. A nonzero sync never submits it and loads before the command returns.
  AdvSpriteLoadJobRecord* record = AdvSpriteLoadPrepare(c, file, n, sync);
  if (!record) return 0;
  // A job the work thread does not take (the platform is ending) runs here instead.
  if (sync || !AdvSpriteLoadSubmit(AdvSpriteLoadJob, record)) AdvSpriteLoadJob(record);
  return 1;
}

int CmdSpLoadWait(AdvContext* c) {
  AdvArgs args(c);
  const int32_t n = args.Int();
  // The wait below holds this pointer but reads lpImage afresh at each test. It goes on while an
  // image is present whose lFileNo is still 0, so a load has to set a nonzero file number to end
  // it.
  AdvLayer* layer = AdvSpriteLayerArg(c, n);
  if (!layer) return 0;
  // A failed load leaves the layer without an image: nothing to wait for then.
  const int32_t waited = AdvWaitForWork([layer] { return layer->lpImage && layer->lpImage->lFileNo == 0; });
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "sp_load_wait  %d : time %d", n, waited);
  return 1;
}

int CmdSpDraw(AdvContext* c) {
  AdvArgs args(c);
  const int32_t n = args.Int();
  AdvLayer* layer = AdvSpriteLayerArg(c, n);
  if (!layer) return 0;
  // A layer without a sprite is no error: nothing is queued and the script goes on.
  if (!LayerSprite(layer)) {
    KuvDebugPrintf(KUV_LOG_TRACE, 0, "sp_draw skip");
    return 1;
  }
  // This request carries the layer number, whereas show and hide queue the sprite handle.
  AdvDisplayRequestQueue(c, ADV_REQUEST_SP_DRAW, n);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "sp_draw  %d", n);
  return 1;
}

// Shared body of sp_show and sp_hide. TRACE is used as the format string and must hold exactly one
// %d, for the layer number. A layer without a sprite queues nothing, yet the command succeeds.
int ShowOrHide(AdvContext* c, uint32_t code, int32_t flag, const char* trace) {
  AdvArgs args(c);
  const int32_t n = args.Int();
  AdvLayer* layer = AdvSpriteLayerArg(c, n);
  if (!layer) return 0;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, trace, n);
  if (const uint32_t sprite = LayerSprite(layer)) AdvDisplayRequestQueue(c, code, static_cast<int32_t>(sprite), flag);
  return 1;
}

int CmdSpShow(AdvContext* c) { return ShowOrHide(c, ADV_REQUEST_VIEW_SHOW, 1, "sp_show %d"); }
int CmdSpHide(AdvContext* c) { return ShowOrHide(c, ADV_REQUEST_VIEW_HIDE, 0, "sp_hide %d"); }

int CmdGetBackbuffer(AdvContext* c) {
  AdvArgs args(c);
  const int32_t n = args.Int();
  AdvLayer* layer = AdvSpriteLayerArg(c, n);
  if (!layer) return 0;
  // The copy is left out during fast skip or when the layer has no sprite to receive it. The trace
  // line is written either way.
  if (!AdvSpriteFastSkip() && LayerSprite(layer)) KuvSpriteBackBafferCopy(LayerSprite(layer));
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "get_backbuffer %d", n);
  return 1;
}

// The top byte of each code is the group and the rest numbers the command in it: 0x03000b is
// command 0x0b of group 0x03.
const AdvCommandEntry kCommands[] = {
    {0x030002, "sp_set", CmdSpSet},
    {0x030003, "sp_set_ex", CmdSpSetEx},
    {0x030005, "sp_cls", CmdSpCls},
    {0x03000b, "sp_cls_ex", CmdSpClsEx},
    {0x030013, "face_init", CmdFaceInit},
    {0x030014, "face_set", CmdFaceSet},
    {0x030017, "face_cls", CmdFaceCls},
    {0x030020, "sp_create", CmdSpCreate},
    {0x030029, "sp_load", CmdSpLoad},
    {0x03002a, "sp_load_wait", CmdSpLoadWait},
    {0x03002b, "sp_draw", CmdSpDraw},
    {0x03002e, "sp_show", CmdSpShow},
    {0x03002f, "sp_hide", CmdSpHide},
    {0x030036, "get_backbuffer", CmdGetBackbuffer},
};
// Has to follow the table: objects at this level are initialised in the order they are defined.
const AdvCommandRegistration kRegistration(kCommands);

}  // namespace
