/*
 * Image records live in one fixed array, and those in use are chained on a list whose anchor is
 * the array's last element. Allocation zeroes a record and links it. Both releases share one
 * routine that gives up the animation and the sprite, unlinks the record and wipes it. What a
 * sprite shows is a sum of the base transform, its offsets, the frame deltas and the action and
 * animation blocks, worked out anew at each apply. Frame deltas must be cleared between frames
 * because writers may add to them, while the action block stays until it is folded into the base.
 */
#include "graphics/image.h"

#include <cstring>

#include "core/context.h"
#include "core/task_data.h"
#include "graphics/anim.h"
#include "graphics/display_request.h"
#include "graphics/used_list.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/sprite.h"
#include "script/call_records.h"
#include "util/int32.h"

namespace {

// Zero-initialised, so the anchor's next is null and the live list starts empty. The anchor at
// index 2183 is refused by every lookup here and never handed out as an image.
AdvImage g_pool[ADV_IMAGE_POOL_SIZE];
AdvImage& Anchor() { return g_pool[ADV_IMAGE_USABLE]; }

// First pool index of each kind, indexed by ADV_IMAGE_KIND_*: system 0 to 15, layers 16 to 143,
// banks from 144.
constexpr int32_t kKindBase[3] = {0, ADV_IMAGE_LAYER_BASE, ADV_IMAGE_BANK_BASE};

// Releases the image's animation slot (step 1 of both releases).
void ReleaseAnimation(AdvImage* image) {
  if (!image->dwAnimeNo) return;
  // A slot number above 128 is only logged, but the field is still cleared below.
  if (image->dwAnimeNo > 128) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "*** ERROR AdvAnimUnload %d (1-128)", image->dwAnimeNo);
  } else {
    AdvAnimNodeRelease(image->dwAnimeNo);
  }
  image->dwAnimeNo = 0;
}

// The sprite release that becomes visible at the next run.
void QueueSpriteRelease(uint32_t sprite) {
  AdvContext* context = AdvContextGet();
  if (!sprite) return;
  // Without a context or its return stack there is no queue to use, so the sprite goes at once.
  if (!context || !context->retStack) {
    KuvSpriteRelease(KuvRenderGetActive(), sprite);
    return;
  }
  AdvDisplayRequest request = {};
  request.dwCode = ADV_REQUEST_SPRITE_RELEASE;
  request.lArgs[0] = static_cast<int32_t>(sprite);
  // If the request cannot be queued the sprite is released here, since the caller is about to wipe
  // the record holding the only handle to it.
  if (!AdvDisplayRequestPush(context, request)) KuvSpriteRelease(KuvRenderGetActive(), sprite);
}

// Gives 0 for null or a pointer outside the usable pool, which includes the anchor, and 1 in the
// other cases, even when there was nothing to release.
int Release(AdvImage* image, bool now) {
  if (!image) return 0;
  if (image < g_pool || image >= g_pool + ADV_IMAGE_USABLE) return 0;
  // A record that is not on the live list (released before, or never allocated) is left
  // alone: unlinking it would write through its null neighbours.
  if (!AdvImageLive(image)) return 1;
  ReleaseAnimation(image);
  if (now) {
    if (image->hSprite) KuvSpriteRelease(KuvRenderGetActive(), image->hSprite);
  } else {
    QueueSpriteRelease(image->hSprite);
  }
  // Unlinking needs prev and next, so it must come before the wipe.
  AdvUsedListRemove(image);
  std::memset(static_cast<void*>(image), 0, sizeof *image);
  return 1;
}

// Keeps 16 bits after each addition, so a sum past 32767 turns negative and Clamp8 then makes it 0
// instead of 255.
int16_t Sum16(int a, int b) { return static_cast<int16_t>(a + b); }

uint8_t Clamp8(int16_t v) { return v > 255 ? 255 : (v < 0 ? 0 : static_cast<uint8_t>(v)); }

// Channel k (0 A, 1 R, 2 G, 3 B) of a colour word.
int ChannelByte(uint32_t colour, int k) { return (colour >> (24 - 8 * k)) & 0xFF; }

// The action and animation blocks hold fx, fy and fz as separate fields; the small arrays let them
// be picked by axis like the rest.
float FposSum(const AdvImage* i, int axis) {
  const float action[3] = {i->action.fx, i->action.fy, i->action.fz};
  const float anime[3] = {i->anime.fx, i->anime.fy, i->anime.fz};
  return i->t.fpos[axis] + i->t.fposOffset[axis] + i->frame.fposA[axis] + i->frame.fposB[axis] +
         action[axis] + anime[axis];
}

float FrotationSum(const AdvImage* i, int k) {
  return i->t.frotation[k] + i->t.frotationOffset[k] + i->frame.frotationA[k] +
         i->frame.frotationB[k] + i->action.frotation[k] + i->anime.frotation[k];
}

// Scales add up, they do not multiply: base 1.0, offset 0.5 and action 0.25 give 1.75. The action
// and animation blocks have one scale that serves both axes.
float ScaleSum(const AdvImage* i, int axis) {
  return i->t.scale[axis] + i->t.scaleOffset[axis] + i->frame.scaleA[axis] +
         i->frame.scaleB[axis] + i->action.scale + i->anime.scale;
}

bool AspectPositionOn() {
  AdvTaskData* data = AdvTaskDataGet();
  return data && data->system.bAspectPosition;
}

bool ThreeD() {
  AdvContext* context = AdvContextGet();
  return context && context->platform3D;
}

}  // namespace

// The shake is left out here. AdvImageApply adds it, and AdvImageFollow therefore does not pass a
// parent's shake on to its child.
int32_t AdvImageComposedPos(const AdvImage* i, int axis) {
  const int32_t action[3] = {i->action.x, i->action.y, i->action.z};
  const int32_t anime[3] = {i->anime.x, i->anime.y, i->anime.z};
  return adv::WrapSum({i->t.pos[axis], i->t.posOffset[axis], i->frame.posA[axis], i->frame.posB[axis], action[axis],
                       anime[axis]});
}

int32_t AdvImageComposedRotation(const AdvImage* i, int k) {
  return adv::WrapSum({i->t.rotation[k], i->t.rotationOffset[k], i->frame.rotationA[k], i->frame.rotationB[k],
                       i->action.rotation[k], i->anime.rotation[k]});
}

// The low 16 bits are the number, bits 24 to 27 the class and, for bank images, bits 20 to 23 the
// bank. 0x02300005 is bank 3, number 5: 144 + 3 * 128 + 5 = 533.
int32_t AdvImageIndex(uint32_t number) {
  const uint32_t n = number & 0xFFFF;
  int32_t index = -1;
  switch (number & ADV_IMAGE_CLASS_MASK) {
    case ADV_IMAGE_CLASS_LAYER:
      if (n < 128) index = static_cast<int32_t>(n) + ADV_IMAGE_LAYER_BASE;
      break;
    case ADV_IMAGE_CLASS_SYSTEM:
      if (n < ADV_IMAGE_SYSTEM_COUNT) index = static_cast<int32_t>(n);
      break;
    case ADV_IMAGE_CLASS_BANK:
      if (n < 128) index = ADV_IMAGE_BANK_BASE + static_cast<int32_t>((number >> 20) & 0xF) * 128 +
                           static_cast<int32_t>(n);
      break;
    default:
      KuvDebugPrintf(KUV_LOG_ERROR, 0, "fail original image no : 0x%08X", number);
      return -1;
  }
  // The pool ends inside bank 15: number 118 gives index 2182, the last usable one, and 119 would
  // give the anchor.
  return index < ADV_IMAGE_USABLE ? index : -1;
}

// The record may be one that is not live; AdvImageLive tells.
AdvImage* AdvImageFromNumber(uint32_t number) {
  int32_t index = AdvImageIndex(number);
  return index < 0 ? nullptr : &g_pool[index];
}

// Only the bank and number ranges are checked, so AdvImageIndex can still refuse the result near
// the end of bank 15.
int32_t AdvImageNoMake(uint32_t bank, uint32_t number) {
  if (bank > 15 || number > 127) return -1;
  return static_cast<int32_t>(ADV_IMAGE_CLASS_BANK + (bank << 20) + number);
}

// Leaves the other fields as they are, so the caller zeroes the transform first.
void AdvImageTransformDefaults(AdvImageTransform* t) {
  t->scale[0] = t->scale[1] = 1.0f;
  t->dwColour = 0xFFFFFFFF;
}

void AdvImageTransformSetPos(AdvImageTransform* t, int32_t x, int32_t y, int32_t z) {
  t->pos[0] = x;
  t->pos[1] = y;
  t->pos[2] = z;
  t->fpos[0] = static_cast<float>(x);
  t->fpos[1] = static_cast<float>(y);
  t->fpos[2] = static_cast<float>(z);
}

AdvImage* AdvImageAlloc(int kind, int32_t n) {
  if (kind < 0 || kind > 2 || n < 0) return nullptr;
  const int32_t index = kKindBase[kind] + n;
  if (index >= ADV_IMAGE_USABLE) return nullptr;
  AdvImage* image = &g_pool[index];
  // A record made live twice would be linked twice and the live walk would never end.
  if (AdvImageLive(image)) AdvImageReleaseNow(image);
  // Wipes the record even if it was not live, then sets the index and defaults that the wipe would
  // otherwise remove.
  std::memset(static_cast<void*>(image), 0, sizeof *image);
  image->lIndex = index;
  AdvImageTransformDefaults(&image->t);
  AdvUsedListPush(Anchor(), image);
  return image;
}

int AdvImageRelease(AdvImage* image) { return Release(image, false); }
int AdvImageReleaseNow(AdvImage* image) { return Release(image, true); }

// Walks the list from the anchor, so the cost grows with the number of live records.
bool AdvImageLive(const AdvImage* image) {
  if (!image) return false;
  for (const AdvImage* i = Anchor().next; i; i = i->next)
    if (i == image) return true;
  return false;
}

AdvImage* AdvImagePoolAt(int32_t index) {
  return index >= 0 && index < ADV_IMAGE_USABLE ? &g_pool[index] : nullptr;
}

// Follow next from here. A release zeroes the record, so read its next before releasing it during
// a walk.
AdvImage* AdvImageLiveHead() { return Anchor().next; }

// Clamping happens once, after all the additions: 200 + 100 - 80 gives 220, where clamping at each
// step would give 175.
uint32_t AdvImageComposedColour(const AdvImage* i) {
  uint32_t out = 0;
  for (int k = 0; k < 4; ++k) {
    int16_t v = Sum16(ChannelByte(i->t.dwColour, k), i->t.colourOffset[k]);
    v = Sum16(v, i->frame.colourA[k]);
    v = Sum16(v, i->frame.colourB[k]);
    v = Sum16(v, i->action.colour[k]);
    v = Sum16(v, i->anime.colour[k]);
    out |= static_cast<uint32_t>(Clamp8(v)) << (24 - 8 * k);
  }
  return out;
}

void AdvImageApply(const AdvImage* i) {
  if (!i || !i->hSprite) return;
  const uint32_t s = i->hSprite;
  // The shake moves only what is shown; the record's position stays as it was.
  const int32_t x = adv::WrapAdd(AdvImageComposedPos(i, 0), i->frame.shakeX);
  const int32_t y = adv::WrapAdd(AdvImageComposedPos(i, 1), i->frame.shakeY);
  KuvSpriteSetPos(s, static_cast<float>(x), static_cast<float>(y), static_cast<float>(AdvImageComposedPos(i, 2)));
  // The conversion comes after the position has been set on the sprite, and is left out when the
  // system setting is off.
  if (AspectPositionOn()) KuvSpriteConvertAspectPosition(s, i->t.lAspectType);
  // Float and whole-number rotations are separate fields with their own sums; the platform mode
  // decides which set reaches the sprite.
  if (ThreeD()) {
    KuvSpriteSetRotateExFloat(s, FrotationSum(i, 0), FrotationSum(i, 1), FrotationSum(i, 2));
  } else {
    KuvSpriteSetRotateEx(s, AdvImageComposedRotation(i, 0), AdvImageComposedRotation(i, 1),
                         AdvImageComposedRotation(i, 2));
  }
  KuvSpriteSetScale(s, ScaleSum(i, 0), ScaleSum(i, 1));
  KuvSpriteSetColor(s, AdvImageComposedColour(i));
  // Rectangle deltas have no effect while bRect is 0.
  if (i->t.bRect) {
    int32_t rect[4];
    for (int k = 0; k < 4; ++k)
      rect[k] = adv::WrapSum({i->t.rect[k], i->frame.rect[k], i->action.rect[k], i->anime.rect[k]});
    KuvSpriteSetRect(s, rect);
  }
}

void AdvImageApplyAll(AdvContext*) {
  for (const AdvImage* i = Anchor().next; i; i = i->next) AdvImageApply(i);
}

// Clears only the frame block; action and animation blocks keep their values. Shakes are added
// with +=, so without this step they would pile up from frame to frame.
void AdvImageClearDeltas(AdvContext*) {
  for (AdvImage* i = Anchor().next; i; i = i->next) std::memset(&i->frame, 0, sizeof i->frame);
}

void AdvImageCommit() {
  for (AdvImage* i = Anchor().next; i; i = i->next) {
    AdvImageDelta& a = i->action;
    i->t.pos[0] = adv::WrapAdd(i->t.pos[0], a.x);
    i->t.pos[1] = adv::WrapAdd(i->t.pos[1], a.y);
    for (int k = 0; k < 3; ++k) {
      i->t.rotation[k] = adv::WrapAdd(i->t.rotation[k], a.rotation[k]);
      i->t.frotation[k] += a.frotation[k];
    }
    i->t.scale[0] += a.scale;
    i->t.scale[1] += a.scale;
    i->t.fpos[0] += a.fx;
    i->t.fpos[1] += a.fy;
    // The clamped colour is what gets stored, so any excess is lost: 200 + 100 becomes 255, and a
    // later -100 gives 155.
    uint32_t colour = 0;
    for (int k = 0; k < 4; ++k)
      colour |= static_cast<uint32_t>(Clamp8(Sum16(ChannelByte(i->t.dwColour, k), a.colour[k])))
                << (24 - 8 * k);
    i->t.dwColour = colour;
    if (i->t.bRect)
      for (int k = 0; k < 4; ++k) i->t.rect[k] = adv::WrapAdd(i->t.rect[k], a.rect[k]);
    // The block is now part of the base; left in place it would be counted twice in the next
    // composition.
    std::memset(&a, 0, sizeof a);
  }
}

// Overwrites the child's base with the parent's composed values, while the child's own offsets and
// deltas stay and still add on top. The base position is then corrected so that the child's
// distance from the parent's centre grows with the parent's scale.
void AdvImageFollow(AdvImage* child, const AdvImage* parent) {
  if (!child || !parent) return;
  child->t.dwColour = AdvImageComposedColour(parent);
  const float sx = ScaleSum(parent, 0), sy = ScaleSum(parent, 1);
  child->t.scale[0] = sx;
  child->t.scale[1] = sy;
  for (int k = 0; k < 3; ++k) {
    child->t.pos[k] = AdvImageComposedPos(parent, k);
    child->t.rotation[k] = AdvImageComposedRotation(parent, k);
    child->t.fpos[k] = FposSum(parent, k);
    child->t.frotation[k] = FrotationSum(parent, k);
  }
  child->t.lAspectType = parent->t.lAspectType;

  const int32_t pw = KuvSpriteGetWidth(parent->hSprite) / 2, ph = KuvSpriteGetHeight(parent->hSprite) / 2;
  const int32_t cw = KuvSpriteGetWidth(child->hSprite) / 2, ch = KuvSpriteGetHeight(child->hSprite) / 2;
  // The child's own offsets: its composed position without its base.
  const int32_t dx = adv::WrapSub(AdvImageComposedPos(child, 0), child->t.pos[0]);
  const int32_t dy = adv::WrapSub(AdvImageComposedPos(child, 1), child->t.pos[1]);
  // Half widths 100 and 25, own offset 10 and scale 2 give ex = 65, so the base moves by 65 - 130
  // = -65. The child's centre was 65 left of the parent's and is now 130 left.
  const int32_t ex = adv::WrapSub(pw - cw, dx), ey = adv::WrapSub(ph - ch, dy);
  child->t.pos[0] = adv::WrapSub(adv::WrapAdd(child->t.pos[0], ex), adv::TruncToInt32(static_cast<float>(ex) * sx));
  child->t.pos[1] = adv::WrapSub(adv::WrapAdd(child->t.pos[1], ey), adv::TruncToInt32(static_cast<float>(ey) * sy));
  // The same correction for the fractional position; here the child's own offsets are summed
  // directly instead of by subtracting the base.
  const float fdx = child->t.fposOffset[0] + child->frame.fposA[0] + child->frame.fposB[0] + child->action.fx + child->anime.fx;
  const float fdy = child->t.fposOffset[1] + child->frame.fposA[1] + child->frame.fposB[1] + child->action.fy + child->anime.fy;
  const float fx = static_cast<float>(pw - cw) - fdx, fy = static_cast<float>(ph - ch) - fdy;
  // At scale 1.0 the correction is zero and the child sits at the parent's position plus its own
  // offsets.
  child->t.fpos[0] += fx - fx * sx;
  child->t.fpos[1] += fy - fy * sy;
}
