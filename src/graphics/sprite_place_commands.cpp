// Group 0x03: where and how a layer's image is drawn (position, rectangle, centre, rotation,
// scale, colour), the priority base, filters, render mode, lock, shake, child links and the
// caller's words of the sprite information block.
#include <bit>
#include <cstdint>

#include "core/context.h"
#include "core/sjis_text.h"
#include "graphics/image.h"
#include "graphics/layer.h"
#include "graphics/layout.h"
#include "graphics/placement_args.h"
#include "graphics/sprite_check.h"
#include "platform/effect.h"
#include "platform/log.h"
#include "platform/sprite.h"
#include "platform/time.h"
#include "script/command.h"
#include "script/interpreter.h"
#include "util/int32.h"

namespace {

// The layer's image when it has a sprite, else null.
AdvImage* ImageWithSprite(const AdvLayer* layer) {
  return layer->lpImage && layer->lpImage->hSprite ? layer->lpImage : nullptr;
}

// Filter option of each set_filter index; indexes outside the table count as 0.
constexpr uint32_t kFilterOptions[] = {0,     1,     2,     3,     4,     0x105, 0x205,
                                       0x305, 0x405, 0x505, 0x605, 0x705, 0x805, 0xFFFFFFFF};
// Signed, so that the range test on a script's int32 index compares signed values and a negative
// index is not turned into a large unsigned one.
constexpr int32_t kFilterCount = static_cast<int32_t>(sizeof kFilterOptions / sizeof kFilterOptions[0]);
// Bits 0..14 of the flags word hold the filter options.
constexpr uint32_t kFilterClearMask = 0x7FFF;

// Used as an exclusive limit: types 0 to 4 are accepted.
constexpr int32_t kAspectTypes = 5;

// Places the image from a layout slot: the platform sprite and the slot number go to the layout
// code, which returns x and y. Depth is not changed.
int CmdSpSetPos(AdvContext* c) {
  AdvArgs args(c);
  const int32_t n = args.Int(), slot = args.Int();
  AdvLayer* layer = AdvSpriteLayerArg(c, n);
  if (!layer) return 0;
  AdvImage* image = ImageWithSprite(layer);
  if (!image) return 1;
  int32_t x, y;
  // Anchor type 2: the bottom edge on the bottom of the screen.
  AdvCalcSlotPos(image->hSprite, slot, 2, &x, &y);
  // The position is held as integers and as floats; both copies are written together so that they
  // agree whichever one is read.
  image->t.pos[0] = x;
  image->t.pos[1] = y;
  image->t.fpos[0] = static_cast<float>(x);
  image->t.fpos[1] = static_cast<float>(y);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "sp_set_pos %d, %d", n, slot);
  return 1;
}

int CmdSpSetAlpha(AdvContext* c) {
  AdvArgs args(c);
  const int32_t number = args.Int(), alpha = args.Int();
  AdvImage* image = AdvPlacementImage(number);
  if (!image) return 1;
  // The shift drops all but the low byte of the argument, so 256 becomes alpha 0, while the lower
  // 24 bits of the colour are kept.
  image->t.dwColour = (image->t.dwColour & 0x00FFFFFF) | (static_cast<uint32_t>(alpha) << 24);
  // Element 0 is the alpha offset that sp_set_child derives. Clearing it keeps an old link's
  // offset from being combined with the new alpha.
  image->t.colourOffset[0] = 0;
  // Numbers above 4095 are traced in hexadecimal, so 4096 appears as 0x1000.
  if (number > 4095)
    KuvDebugPrintf(KUV_LOG_TRACE, 0, "sp_set_alpha  0x%x, %d", number, alpha);
  else
    KuvDebugPrintf(KUV_LOG_TRACE, 0, "sp_set_alpha  %d, %d", number, alpha);
  return 1;
}

// Moves the priority base by a number of steps relative to its present value. Both refusals return
// before the base is stored, so a failed call leaves it as it was.
int CmdSetPriority(AdvContext* c) {
  AdvArgs args(c);
  const int32_t steps = args.Int();
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "set_priority %d", steps);
  // Computed in 64 bits so that the range tests below see the true sum and not an overflowed one.
  const int64_t base = int64_t{c->priorityBase} + int64_t{ADV_LAYOUT_PRIORITY_STEP} * steps;
  // A base of -5000 is still accepted; -5001 is refused.
  if (5000 + base < 0) {
    static const AdvSjisText kLine(u8"set_priorityで一番手前に設定されています");
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "%s", kLine.c_str());
    return 0;
  }
  // A base past the int32 range cannot be kept: refused the same way as the front limit.
  if (base > INT32_MAX) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "set_priority %d : out of range", steps);
    return 0;
  }
  c->priorityBase = static_cast<int32_t>(base);
  return 1;
}

int CmdSpSetCenter(AdvContext* c) {
  AdvArgs args(c);
  const int32_t n = args.Int(), x = args.Int(), y = args.Int();
  if (!AdvSpriteLayerArg(c, n)) return 0;
  AdvImage* image = AdvPlacementImage(n);
  if (!image || !image->hSprite) return 1;
  KuvSpriteSetCenterOffset(image->hSprite, x, y);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "sp_set_center  %d, %d, %d", n, x, y);
  return 1;
}

// Applies a filter choice to one layer. The platform sprite is changed only outside fast skip, but
// the flags word records the choice either way. A layer without an image is passed over entirely,
// flags included.
void FilterLayer(AdvLayer* layer, int32_t index, uint32_t option) {
  if (!layer->lpImage) return;
  if (!AdvSpriteFastSkip() && layer->lpImage->hSprite) KuvSpriteSetOption(layer->lpImage->hSprite, option);
  // A non-zero option occurs only for indexes 1 to 13, so the shift stays inside the filter bits.
  // Index 5 has option 0x105 and sets bit 5; index 20 has option 0 and clears the bits instead of
  // shifting by 20. Bits set by earlier calls stay until an option of 0 clears them together.
  if (option != 0)
    layer->dwFlags |= 1u << index;
  else
    layer->dwFlags &= ~kFilterClearMask;
}

int CmdSetFilter(AdvContext* c) {
  AdvArgs args(c);
  const int32_t n = args.Int(), index = args.Int();
  AdvLayer* layer = nullptr;
  // -1 stands for all layers and leaves the pointer null, which selects the loop below. Any other
  // number must pass the layer test.
  if (n != -1 && !(layer = AdvSpriteLayerArg(c, n))) return 0;
  const uint32_t option = index >= 0 && index < kFilterCount ? kFilterOptions[index] : 0;
  if (layer) {
    FilterLayer(layer, index, option);
  } else {
    for (AdvLayer& each : c->layers) FilterLayer(&each, index, option);
  }
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "set_filter  %d, %d", n, index);
  return 1;
}

int CmdSpSetPosEx(AdvContext* c) {
  AdvArgs args(c);
  const int32_t n = args.Int(), x = args.Int(), y = args.Int(), z = args.Int();
  AdvLayer* layer = AdvSpriteLayerArg(c, n);
  if (!layer) return 0;
  if (!ImageWithSprite(layer)) return 1;
  AdvImageTransformSetPos(&layer->lpImage->t, x, y, z);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "sp_set_pos_ex %d, %d, %d, %d", n, x, y, z);
  return 1;
}

int CmdSpSetRectPos(AdvContext* c) {
  AdvArgs args(c);
  const int32_t n = args.Int(), x = args.Int(), y = args.Int();
  AdvLayer* layer = AdvSpriteLayerArg(c, n);
  if (!layer) return 0;
  AdvImage* image = ImageWithSprite(layer);
  if (!image) return 1;
  image->t.bRect = 1;
  KuvSpriteRectSetPos(image->hSprite, x, y);
  // The rectangle is read back after the platform has moved it, so the transform holds the same
  // four values as the sprite. Reading it first would store the old position.
  KuvSpriteGetRect(image->hSprite, image->t.rect);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "sp_set_rect_pos %d, %d, %d", n, x, y);
  return 1;
}

int CmdSpSetRenderMode(AdvContext* c) {
  AdvArgs args(c);
  const int32_t n = args.Int(), mode = args.Int();
  AdvLayer* layer = AdvSpriteLayerArg(c, n);
  if (!layer) return 0;
  // The platform gets the script's mode plus one, so script mode 0 is passed as 1. WrapAdd takes
  // the place of a plain addition, whose signed overflow would be undefined.
  if (AdvImage* image = ImageWithSprite(layer)) KuvSpriteSetRenderMode(image->hSprite, adv::WrapAdd(mode, 1));
  return 1;
}

// Converts percentages to factors, so 150 becomes 1.5, and clears the scale offsets so that those
// derived by an earlier sp_set_child do not act on the new scale. It touches only the transform
// and needs no sprite.
void SetScale(AdvImage* image, int32_t x_percent, int32_t y_percent) {
  image->t.scale[0] = static_cast<float>(x_percent) / 100.0f;
  image->t.scale[1] = static_cast<float>(y_percent) / 100.0f;
  image->t.scaleOffset[0] = image->t.scaleOffset[1] = 0.0f;
}

int CmdSpSetScale(AdvContext* c) {
  AdvArgs args(c);
  const int32_t number = args.Int(), percent = args.Int();
  AdvImage* image = AdvPlacementImage(number);
  if (!image) return 1;
  SetScale(image, percent, percent);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "sp_set_scale  %d, %d", number, percent);
  return 1;
}

// Sets an absolute rotation on three axes. Integer and float copies are written together, and both
// offsets are zeroed because a link's offsets were derived from the rotation being replaced.
int CmdSpSetRotate(AdvContext* c) {
  AdvArgs args(c);
  const int32_t number = args.Int();
  int32_t r[3];
  for (int32_t& v : r) v = args.Int();
  AdvImage* image = AdvPlacementImage(number);
  if (!image) return 1;
  for (int axis = 0; axis < 3; ++axis) {
    image->t.rotation[axis] = r[axis];
    image->t.frotation[axis] = static_cast<float>(r[axis]);
    image->t.rotationOffset[axis] = 0;
    image->t.frotationOffset[axis] = 0.0f;
  }
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "sp_set_rotate  %d, %d, %d, %d", number, r[0], r[1], r[2]);
  return 1;
}

int CmdSpSetRect(AdvContext* c) {
  AdvArgs args(c);
  const int32_t n = args.Int();
  int32_t r[4];
  for (int32_t& v : r) v = args.Int();
  AdvLayer* layer = AdvSpriteLayerArg(c, n);
  if (!layer) return 0;
  AdvImage* image = ImageWithSprite(layer);
  if (!image) return 1;
  // The flag goes with the stored rectangle. Unlike sp_set_rect_pos, this command makes no
  // platform call and only fills the transform.
  image->t.bRect = 1;
  for (int i = 0; i < 4; ++i) image->t.rect[i] = r[i];
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "sp_set_rect  %d, %d, %d, %d, %d", n, r[0], r[1], r[2], r[3]);
  return 1;
}

int CmdSpSetPosMove(AdvContext* c) {
  AdvArgs args(c);
  const int32_t number = args.Int();
  int32_t d[3];
  for (int32_t& v : d) v = args.Int();
  AdvImage* image = AdvPlacementImage(number);
  if (!image) return 1;
  for (int axis = 0; axis < 3; ++axis) {
    // The move is relative and goes to both copies of the position. An image at x = 100 moved by
    // -30 ends at 70 in each; the offsets of a child link are not touched.
    image->t.pos[axis] = adv::WrapAdd(image->t.pos[axis], d[axis]);
    image->t.fpos[axis] += static_cast<float>(d[axis]);
  }
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "sp_set_pos_move  %d, %d, %d, %d", number, d[0], d[1], d[2]);
  return 1;
}

int CmdSpSetValue(AdvContext* c) {
  AdvArgs args(c);
  const int32_t n = args.Int(), value = args.Int();
  AdvLayer* layer = AdvSpriteLayerArg(c, n);
  if (!layer) return 0;
  // Stored in the layer and not in its image, so it works on a layer that has no picture.
  layer->lUserValue = value;
  return 1;
}

int CmdSpSetColor(AdvContext* c) {
  AdvArgs args(c);
  const int32_t number = args.Int(), rgb = args.Int();
  AdvImage* image = AdvPlacementImage(number);
  if (!image) return 1;
  // The argument is ORed in whole, so its top byte has to be 0 for the alpha to stay as it was.
  image->t.dwColour = (image->t.dwColour & 0xFF000000) | static_cast<uint32_t>(rgb);
  image->t.colourOffset[0] = 0;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "sp_set_color  %d, 0x%08X", number, static_cast<uint32_t>(rgb));
  return 1;
}

// Starts or stops a layer's shake. Time 0 stops it, -1 runs without end, and other values are
// timed. A timed request refused because of skipping or disabled effects still succeeds and leaves
// a shake already in progress unchanged.
int CmdSpSetShake(AdvContext* c) {
  AdvArgs args(c);
  const int32_t n = args.Int(), axis = args.Int(), amplitude = args.Int(), time = args.Int();
  AdvLayer* layer = AdvSpriteLayerArg(c, n);
  if (!layer) return 0;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "sp_set_shake %d, %d, %d, %d", n, axis, amplitude, time);
  AdvImage* image = layer->lpImage;
  if (!image) return 1;
  if (time == 0) {
    layer->lShakeAxis = layer->lShakeAmplitude = layer->lShakeDuration = 0;
    layer->dwShakeStart = 0;
    layer->dwFlags &= ~ADV_LAYER_SHAKE;
    // The current displacement is cleared with the flag; otherwise the frame would keep the last
    // shake offset after the stop.
    image->frame.shakeX = image->frame.shakeY = 0;
    return 1;
  }
  // A timed shake is an effect: none while effects are off or while skipping. An endless one
  // (-1) always starts.
  if (time != -1 && (!KuvEffectEnableIs() || isAdvSkipIs())) return 1;
  layer->lShakeAxis = axis;
  // An amplitude of 0 is raised to 1, so a started shake has a non-zero amplitude.
  layer->lShakeAmplitude = amplitude ? amplitude : 1;
  layer->lShakeDuration = time;
  layer->dwShakeStart = KuvtimeGetTime();
  layer->dwFlags |= ADV_LAYER_SHAKE;
  return 1;
}

// Shared body of sp_lock and sp_unlock. It needs an image but not a sprite, and it changes one bit
// of the layer flags; no count is kept, so one unlock undoes several locks.
int LockOrUnlock(AdvContext* c, bool lock) {
  AdvArgs args(c);
  const int32_t n = args.Int();
  AdvLayer* layer = AdvSpriteLayerArg(c, n);
  if (!layer) return 0;
  if (!layer->lpImage) return 1;
  if (lock)
    layer->dwFlags |= ADV_LAYER_LOCKED;
  else
    layer->dwFlags &= ~ADV_LAYER_LOCKED;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, lock ? "sp_lock %d" : "sp_unlock %d", n);
  return 1;
}

int CmdSpLock(AdvContext* c) { return LockOrUnlock(c, true); }
int CmdSpUnlock(AdvContext* c) { return LockOrUnlock(c, false); }

// Distance of one colour byte from 255, between -255 and 0: 255 gives 0, 128 gives -127 and 0
// gives -255.
int16_t ChannelOffset(uint32_t colour, int shift) { return static_cast<int16_t>(((colour >> shift) & 0xFF) - 255); }

// Links a child layer into a slot of its parent, or unlinks the slot. Linking converts the child's
// own scale, rotation and colour into offsets, using the values held at this moment; later changes
// to either transform do not update them here. The link itself is kept in the parent as the
// child's layer number.
int CmdSpSetChild(AdvContext* c) {
  AdvArgs args(c);
  const int32_t parent_n = args.Int(), child_n = args.Int(), x = args.Int(), y = args.Int(), slot = args.Int();
  AdvLayer* parent = AdvSpriteLayerArg(c, parent_n);
  if (!parent) return 0;
  // Every negative child number unlinks; above 127 is the layer error.
  AdvLayer* child = nullptr;
  if (child_n >= 0 && !(child = AdvSpriteLayerArg(c, child_n))) return 0;
  // The slot is tested before either branch, so unlinking also needs a valid slot.
  if (!AdvSpriteIndexArg(slot, ADV_LAYER_SLOT_OPS)) return 0;
  AdvImage* p = parent->lpImage;
  if (!p) return 1;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "sp_set_child %d, %d, %d, %d, %d", parent_n, child_n, x, y, slot);
  AdvLayerSlot& s = parent->slots[slot];
  if (!child) {
    // Unlinking clears the whole type word, including bits other than the child bit. The former
    // child's offsets are left as they are.
    s.dwType = 0;
    s.lSource = -1;
    bool any = false;
    for (const AdvLayerSlot& each : parent->slots) any = any || each.dwType != 0;
    // The flag covers all slots of the parent, so it is removed only once every slot has type 0.
    if (!any) parent->dwFlags &= ~ADV_LAYER_HAS_SLOTS;
    return 1;
  }
  AdvImage* ch = child->lpImage;
  // A child without an image succeeds without making a link, and the slot keeps its earlier
  // content.
  if (!ch) return 1;
  // The offset is chosen so that the parent's scale plus the offset equals the product of both
  // scales. With child 0.5 and parent 2.0 it is 1.0 - 2.0 = -1.0, and 2.0 - 1.0 gives 1.0. A child
  // scale of 1.0 gives 0.
  for (int axis = 0; axis < 2; ++axis)
    ch->t.scaleOffset[axis] = ch->t.scale[axis] * p->t.scale[axis] - p->t.scale[axis];
  for (int axis = 0; axis < 3; ++axis) {
    // Rotation is a plain difference: child 30 and parent 10 give 20. The float copy below follows
    // the same rule.
    ch->t.rotationOffset[axis] = adv::WrapSub(ch->t.rotation[axis], p->t.rotation[axis]);
    ch->t.frotationOffset[axis] = ch->t.frotation[axis] - p->t.frotation[axis];
  }
  // Offsets are stored from the top byte down, alpha first. A colour of 0x80FFFFFF gives -127, 0,
  // 0, 0.
  const uint32_t colour = ch->t.dwColour;
  ch->t.colourOffset[0] = ChannelOffset(colour, 24);
  ch->t.colourOffset[1] = ChannelOffset(colour, 16);
  ch->t.colourOffset[2] = ChannelOffset(colour, 8);
  ch->t.colourOffset[3] = ChannelOffset(colour, 0);
  // Position offsets come straight from the arguments, not from the two images' positions.
  ch->t.posOffset[0] = x;
  ch->t.posOffset[1] = y;
  ch->t.fposOffset[0] = static_cast<float>(x);
  ch->t.fposOffset[1] = static_cast<float>(y);
  // The child bit is added to the type, so other bits already in the slot survive, while the
  // source number is replaced.
  s.dwType |= ADV_SLOT_CHILD;
  s.lSource = child_n;
  parent->dwFlags |= ADV_LAYER_HAS_SLOTS;
  return 1;
}

int CmdSetAspectPositionType(AdvContext* c) {
  AdvArgs args(c);
  const int32_t number = args.Int(), type = args.Int();
  // The type is tested first, so a bad one gives 0 even when no image exists. The trace shows the
  // image's own index, not the number passed in.
  if (!AdvSpriteIndexArg(type, kAspectTypes)) return 0;
  AdvImage* image = AdvPlacementImage(number);
  if (!image) return 1;
  image->t.lAspectType = type;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "set_aspect_position_type %d, %d", image->lIndex, type);
  return 1;
}

// Both arguments are still read, as in the other commands, and then dropped.
int CmdSpNop(AdvContext* c) {
  AdvArgs args(c);
  args.Int();
  args.Int();
  return 1;
}

int CmdGetPriority(AdvContext* c) {
  // Gives the base itself, already multiplied by the priority step, and not a step count that
  // could be handed back to set_priority.
  AdvSetResult(c, c->priorityBase);
  return 1;
}

// Writes the same offset fields as sp_set_child, so the later of the two calls decides the offset.
// A missing image gives 0 here, where sp_set_pos_move gives 1.
int CmdSpSetOffset(AdvContext* c) {
  AdvArgs args(c);
  const int32_t number = args.Int(), x = args.Int(), y = args.Int();
  AdvImage* image = AdvPlacementImage(number);
  if (!image) return 0;
  image->t.posOffset[0] = x;
  image->t.posOffset[1] = y;
  image->t.fposOffset[0] = static_cast<float>(x);
  image->t.fposOffset[1] = static_cast<float>(y);
  return 1;
}

// Writes the caller's words of the information block of layer N's image: read, change, write
// back. Missing image: 0 without a message.
template <typename Change>
int ChangeInfo(AdvContext* c, int32_t n, Change change) {
  if (!AdvSpriteLayerArg(c, n)) return 0;
  AdvImage* image = AdvPlacementImage(n);
  if (!image) return 0;
  if (!image->hSprite) return 1;
  uint32_t info[KUV_INFO_WORDS] = {};
  // If the block cannot be read, nothing is written back; otherwise the zeroed array would
  // overwrite the sprite's information.
  if (!KuvSpriteGetInfo(image->hSprite, info)) return 1;
  // The callback changes its own words in the full copy, so the rest goes back with the values
  // just read.
  change(info);
  KuvSpriteSetInfo(image->hSprite, info);
  return 1;
}

int CmdSpSetInfo88(AdvContext* c) {
  AdvArgs args(c);
  const int32_t n = args.Int(), value = args.Int();
  return ChangeInfo(c, n, [value](uint32_t* info) { info[KUV_INFO_USER_88] = static_cast<uint32_t>(value); });
}

int CmdSpSetInfo89(AdvContext* c) {
  AdvArgs args(c);
  const int32_t n = args.Int(), a = args.Int(), b = args.Int();
  return ChangeInfo(c, n, [a, b](uint32_t* info) {
    // The integer is converted to float and its bit pattern is stored: 1 becomes 0x3F800000. A
    // plain cast to an unsigned word would store 1 instead.
    info[KUV_INFO_USER_89] = std::bit_cast<uint32_t>(static_cast<float>(a));
    info[KUV_INFO_USER_90] = std::bit_cast<uint32_t>(static_cast<float>(b));
  });
}

int CmdSpSetInfo91(AdvContext* c) {
  AdvArgs args(c);
  const int32_t n = args.Int(), value = args.Int();
  return ChangeInfo(c, n, [value](uint32_t* info) { info[KUV_INFO_USER_91] = static_cast<uint32_t>(value); });
}

int CmdTargetRenderListClear(AdvContext*) {
  KuvTargetRenderListClear();
  return 1;
}

// Adds the sprite to the platform's list and then applies the image. A layer without a sprite
// gives 0, so a script can tell that nothing was added.
int CmdTargetRenderListAdd(AdvContext* c) {
  AdvArgs args(c);
  const int32_t n = args.Int();
  if (!AdvSpriteLayerArg(c, n)) return 0;
  AdvImage* image = AdvPlacementImage(n);
  if (!image || !image->hSprite) return 0;
  KuvTargetRenderListAdd(image->hSprite);
  AdvImageApply(image);
  return 1;
}

// Any non-zero platform result is reduced to 1.
int CmdTargetRenderListDraw(AdvContext*) { return KuvTargetRenderListDraw() != 0 ? 1 : 0; }

// Separate factors for the two axes. Unlike sp_set_scale, the number must pass the layer test
// before the image is looked up.
int CmdSpSetScaleXy(AdvContext* c) {
  AdvArgs args(c);
  const int32_t n = args.Int(), x = args.Int(), y = args.Int();
  if (!AdvSpriteLayerArg(c, n)) return 0;
  AdvImage* image = AdvPlacementImage(n);
  if (!image) return 1;
  SetScale(image, x, y);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "sp_set_scale_xy  %d, %d", n, x);
  return 1;
}

const AdvCommandEntry kCommands[] = {
    {0x030004, "sp_set_pos", CmdSpSetPos},
    {0x030006, "sp_set_alpha", CmdSpSetAlpha},
    {0x030007, "set_priority", CmdSetPriority},
    {0x030009, "sp_set_center", CmdSpSetCenter},
    {0x03000c, "set_filter", CmdSetFilter},
    {0x03000e, "sp_set_pos_ex", CmdSpSetPosEx},
    {0x03000f, "sp_set_rect_pos", CmdSpSetRectPos},
    {0x030010, "sp_set_render_mode", CmdSpSetRenderMode},
    {0x030011, "sp_set_scale", CmdSpSetScale},
    {0x030012, "sp_set_rotate", CmdSpSetRotate},
    {0x030018, "sp_set_rect", CmdSpSetRect},
    {0x030019, "sp_set_pos_move", CmdSpSetPosMove},
    {0x030022, "sp_set_value", CmdSpSetValue},
    {0x030025, "sp_set_color", CmdSpSetColor},
    {0x030027, "sp_set_shake", CmdSpSetShake},
    {0x03002c, "sp_lock", CmdSpLock},
    {0x03002d, "sp_unlock", CmdSpUnlock},
    {0x030031, "sp_set_child", CmdSpSetChild},
    {0x030035, "set_aspect_position_type", CmdSetAspectPositionType},
    {0x03003b, "sp_nop", CmdSpNop},
    {0x03003d, "get_priority", CmdGetPriority},
    {0x03003e, "sp_set_offset", CmdSpSetOffset},
    {0x03004a, "sp_set_info88", CmdSpSetInfo88},
    {0x030052, "target_render_list_clear", CmdTargetRenderListClear},
    {0x030053, "target_render_list_add", CmdTargetRenderListAdd},
    {0x030054, "target_render_list_draw", CmdTargetRenderListDraw},
    {0x030055, "sp_set_info89", CmdSpSetInfo89},
    {0x030057, "sp_set_scale_xy", CmdSpSetScaleXy},
    {0x03005a, "sp_set_info91", CmdSpSetInfo91},
};
const AdvCommandRegistration kRegistration(kCommands);

}  // namespace
