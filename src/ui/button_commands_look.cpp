// Group 0x08, display and look: showing and hiding buttons, their position, rectangle and alpha,
// the position and size queries, and the sliders and toggles.
#include <cstdio>

#include "core/context.h"
#include "graphics/display_request.h"
#include "graphics/image.h"
#include "platform/button.h"
#include "platform/input.h"
#include "platform/sprite.h"
#include "script/command.h"
#include "ui/button_commands.h"
#include "ui/system_commands.h"
#include "util/int32.h"

namespace {

// Carries out the script commands that show, place, measure and drag existing buttons. Most of
// them pop their operands, check the numbers and look up the button's image, and do nothing more
// when there is none. Position, offset and alpha are changed in the image's transform, where
// integer and float forms are written together, while the rectangle goes straight to the sprite;
// showing, hiding and toggling are queued as display requests. A slider drag runs as
// btn_slide_begin, then btn_slide_get and btn_slide_end in turn, sharing the group's lSlideState,
// until the mouse button is released.
void SetOffset(AdvImage* image, int axis, int32_t value, float fvalue) {
  image->t.posOffset[axis] = value;
  image->t.fposOffset[axis] = fvalue;
}

// ---- display, position and look ----------------------------------------------------------------

int QueueShowOrHide(AdvContext* c, uint32_t request, int32_t shown, const char* name) {
  AdvArgs args(c);
  const int32_t group = args.Int(), button = args.Int();
  char over_id[48], over_no[48];
  // The doubled percent signs survive this first formatting, so btn_show yields "btn_show  %d, %d
  // over ID", which AdvButtonQueryCheck then fills with the numbers. A longer name would be cut at
  // 47 characters, not overrun the buffer.
  std::snprintf(over_id, sizeof over_id, "%s  %%d, %%d over ID", name);
  std::snprintf(over_no, sizeof over_no, "%s  %%d, %%d over NO", name);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "%s  %d, %d", name, group, button);
  if (!AdvButtonQueryCheck(group, button, over_id, over_no, group, button)) return 1;
  // Nothing is shown or hidden at once; the request carries the wanted state, 1 or 0. A button
  // without an image queues no request.
  if (AdvButtonImageOf(c, group, button)) AdvDisplayRequestQueue(c, request, group, button, shown);
  return 1;
}

int CmdBtnShow(AdvContext* c) { return QueueShowOrHide(c, ADV_REQUEST_BUTTON_SHOW, 1, "btn_show"); }
int CmdBtnHide(AdvContext* c) { return QueueShowOrHide(c, ADV_REQUEST_BUTTON_HIDE, 0, "btn_hide"); }

int CmdBtnSetPos(AdvContext* c) {
  AdvArgs args(c);
  const int32_t group = args.Int(), button = args.Int(), x = args.Int(), y = args.Int();
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "btn_set_pos  %d, %d, %d, %d", group, button, x, y);
  if (!AdvButtonQueryCheck(group, button, "btn_set_pos  %d, %d over ID", "btn_set_pos  %d, %d over NO", group,
                           button))
    return 1;
  if (AdvImage* image = AdvButtonImageOf(c, group, button)) {
    // Only the base position changes. The offset is kept, so a slider knob keeps its travel when
    // its button is moved.
    image->t.pos[0] = x;
    image->t.pos[1] = y;
    image->t.fpos[0] = static_cast<float>(x);
    image->t.fpos[1] = static_cast<float>(y);
  }
  return 1;
}

int CmdBtnSetRect(AdvContext* c) {
  AdvArgs args(c);
  const int32_t group = args.Int(), button = args.Int(), w = args.Int(), h = args.Int();
  const int32_t ox = args.Int(), oy = args.Int();
  if (!AdvButtonQueryCheck(group, button, "btn_set_rect  %d, %d over ID", "btn_set_rect  %d, %d over NO", group,
                           button))
    return 1;
  const AdvImage* image = AdvButtonImageOf(c, group, button);
  if (!image) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "NG btn_set_rect %d, %d, %d, %d, %d, %d", group, button, w, h, ox, oy);
    return 1;
  }
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "btn_set_rect %d, %d, %d, %d, %d, %d", group, button, w, h, ox, oy);
  // The rectangle starts at the sprite's top left corner, with w and h as its other corner. It is
  // set on the sprite itself and not recorded in the transform.
  const int32_t rect[4] = {0, 0, w, h};
  KuvSpriteSetRect(image->hSprite, rect);
  KuvSpriteSetOffsetRect(image->hSprite, ox, oy);
  return 1;
}

int CmdBtnSetAlpha(AdvContext* c) {
  AdvArgs args(c);
  const int32_t group = args.Int(), button = args.Int(), alpha = args.Int();
  const char* over = "btn_set_alpha  %d, %d, %d over ID";
  if (!AdvButtonQueryCheck(group, button, over, over, group, button, alpha)) return 1;
  if (AdvImage* image = AdvButtonImageOf(c, group, button)) {
    // Only the low byte of the operand counts: 128 turns 0x00FFFFFF into 0x80FFFFFF, 256 gives
    // alpha 0 and -1 gives 255. The three colour bytes are preserved.
    image->t.dwColour = (image->t.dwColour & 0x00FFFFFFu) | (static_cast<uint32_t>(alpha) & 0xFFu) << 24;
    image->t.colourOffset[0] = 0;
  }
  return 1;
}

int CmdBtnGetAlpha(AdvContext* c) {
  AdvArgs args(c);
  const int32_t group = args.Int(), button = args.Int();
  if (!AdvButtonSetupCheck(group, button)) return 0;
  const AdvImage* image = AdvButtonImageOf(c, group, button);
  // The shift is made on an unsigned value, so alpha comes out as 0..255 and -1 can only mean that
  // the button has no image.
  const int32_t alpha = image ? static_cast<int32_t>(image->t.dwColour >> 24) : -1;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "[%d]btn_get_alpha  %d, %d", alpha, group, button);
  AdvSetResult(c, alpha);
  return 1;
}

int CmdBtnGetPos(AdvContext* c) {
  AdvArgs args(c);
  const int32_t group = args.Int(), button = args.Int(), xv = args.Int(), yv = args.Int();
  if (!AdvButtonQueryCheck(group, button, "btn_get_pos  %d, %d, over ID", "btn_get_pos  %d, %d over ID", group,
                           button))
    return 1;
  const AdvImage* image = AdvButtonImageOf(c, group, button);
  if (!image) return 1;
  // The reported position adds up the base, the offset, both frame parts and the running action.
  // With 100, 20, -5, 0 and 3 the script gets 118. Without an image neither variable is written.
  for (int axis = 0; axis < 2; ++axis) {
    const int32_t action = axis == 0 ? image->action.x : image->action.y;
    AdvTempStore(c, axis == 0 ? xv : yv,
                 adv::WrapSum({image->t.pos[axis], image->t.posOffset[axis], image->frame.posA[axis],
                          image->frame.posB[axis], action}));
  }
  return 1;
}

constexpr int32_t kLastSizeVariable = 120;  // the six words end inside the first 127

int CmdBtnGetWh(AdvContext* c) {
  AdvArgs args(c);
  const int32_t group = args.Int(), button = args.Int(), first = args.Int();
  // Set to 0 first, so each early return below reports failure; it becomes 1 only after all six
  // values have been stored.
  AdvSetResult(c, 0);
  if (!AdvButtonQueryCheck(group, button, "btn_get_wh  %d, %d, over ID", "btn_get_wh  %d, %d over NO", group,
                           button))
    return 1;
  const AdvImage* image = AdvButtonImageOf(c, group, button);
  if (!image || first < 0 || first > kLastSizeVariable) return 1;
  uint32_t info[KUV_INFO_WORDS] = {};
  KuvSpriteGetInfo(image->hSprite, info);
  // These are the base coordinates without offset or animation, unlike the sums of btn_get_pos.
  // The cell size comes before the size of the whole sprite. With first at 120 the last value goes
  // to variable 125.
  const int32_t values[6] = {image->t.pos[0],
                             image->t.pos[1],
                             static_cast<int32_t>(info[KUV_INFO_CELL_WIDTH]),
                             static_cast<int32_t>(info[KUV_INFO_CELL_HEIGHT]),
                             static_cast<int32_t>(info[KUV_INFO_WIDTH]),
                             static_cast<int32_t>(info[KUV_INFO_HEIGHT])};
  for (int k = 0; k < 6; ++k) AdvTempStore(c, first + k, values[k]);
  AdvSetResult(c, 1);
  return 1;
}

int CmdBtnSetHit(AdvContext* c) {
  AdvArgs args(c);
  const int32_t group = args.Int(), button = args.Int();
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "btn_set_hit %d, %d", group, button);
  const char* over = "***btn_set_hit %d, %d over ID";
  if (!AdvButtonQueryCheck(group, button, over, over, group, button)) return 1;
  // The platform gets the group and the sprite, not the button number, so the button must have an
  // image.
  if (const AdvImage* image = AdvButtonImageOf(c, group, button))
    KuvButtonSetReaction(AdvButtonPlatformGroup(c, group), image->hSprite);
  return 1;
}

// ---- sliders and toggles --------------------------------------------------------------------

int CmdBtnSlideBegin(AdvContext* c) {
  AdvArgs args(c);
  const int32_t group = args.Int(), button = args.Int();
  if (!AdvButtonQueryCheck(group, button, "btn_slide_begin  %d, %d over ID", "btn_slide_begin  %d, %d over NO",
                           group, button))
    return 1;
  // State 1 means the drag is over and 0 that it goes on. If the mouse button is already up, or
  // was let go in this frame, the state starts at 1 and btn_slide_end finishes at once.
  const bool released = !(KuvInputGetKeyOn() & KUV_KEY_LBUTTON) || (KuvInputGetKeyPull() & KUV_KEY_LBUTTON);
  c->buttons.groups[group].lSlideState = released ? 1 : 0;
  return 1;
}

int CmdBtnSlideEnd(AdvContext* c) {
  AdvArgs args(c);
  const int32_t group = args.Int(), button = args.Int();
  if (!AdvButtonQueryCheck(group, button, "btn_slide_end  %d, %d over ID", "btn_slide_end  %d, %d over NO", group,
                           button))
    return 1;
  // The state belongs to the group, and the button number is only checked for its range, so one
  // group follows one drag at a time.
  AdvButtonGroup& g = c->buttons.groups[group];
  // Two things end the wait: a release seen now, or a state already set to 1. Until then the
  // result is 0, and afterwards it is -1.
  if (!(KuvInputGetKeyPull() & KUV_KEY_LBUTTON) && g.lSlideState == 0) {
    AdvSetResult(c, 0);
    c->vm.yield = 1;  // the drag goes on: the script comes back here next frame
    return 1;
  }
  g.lSlideState = 1;
  AdvSetResult(c, -1);
  return 1;
}

// The knob's offset on AXIS for a pointer at MOUSE: clamped to 0..range.
int32_t SlidePosition(int32_t mouse, uint32_t cell_size, int32_t base, int32_t range) {
  // Half the cell is subtracted so that the knob's middle follows the pointer. Pointer 350, cell
  // 40 and base 200 give 130, which a range of 100 limits to 100. The 64-bit sum cannot overflow
  // on extreme operands.
  int64_t p = int64_t{mouse} - (static_cast<int32_t>(cell_size) >> 1) - base;
  if (p > range) p = range;
  // The lower limit is applied last, so a negative range ends at 0.
  if (p < 0) p = 0;
  return static_cast<int32_t>(p);
}

int CmdBtnSlideGet(AdvContext* c) {
  AdvArgs args(c);
  const int32_t group = args.Int(), button = args.Int(), range = args.Int(), axis = args.Int(), snap = args.Int();
  if (!AdvButtonQueryCheck(group, button, "btn_slide_get  %d, %d over ID", "btn_slide_get  %d, %d over NO", group,
                           button))
    return 1;
  AdvImage* image = AdvButtonImageOf(c, group, button);
  if (!image || (axis != 0 && axis != 1)) return 1;
  uint32_t info[KUV_INFO_WORDS] = {};
  KuvSpriteGetInfo(image->hSprite, info);
  const int32_t mouse = axis == 0 ? KuvInputGetMouseX() : KuvInputGetMouseY();
  // At -1 there is no pointer position to use, so the present offset is reported and the knob
  // stays where it is.
  if (mouse == -1) {
    AdvSetResult(c, image->t.posOffset[axis]);
    return 1;
  }
  const uint32_t cell = info[axis == 0 ? KUV_INFO_CELL_WIDTH : KUV_INFO_CELL_HEIGHT];
  // The base is pos without the offset. The offset is what this command writes, so including it
  // would let the knob drift from one call to the next.
  const int32_t p = SlidePosition(mouse, cell, image->t.pos[axis], range);
  AdvSetResult(c, p);
  int32_t stored = p;
  if (axis == 1 && snap) {
    const int32_t m = range > 100 ? range : 100;
    if (p != m) stored = static_cast<int32_t>(int64_t{p} + p % (m / 100));
  }
  SetOffset(image, axis, stored, static_cast<float>(stored));
  return 1;
}

int CmdBtnSlideSet(AdvContext* c) {
  AdvArgs args(c);
  const int32_t group = args.Int(), button = args.Int(), range = args.Int(), axis = args.Int();
  const int32_t percent = args.Int();
  if (!AdvButtonQueryCheck(group, button, "btn_slide_set  %d, %d over ID", "btn_slide_set  %d, %d over NO", group,
                           button))
    return 1;
  AdvImage* image = AdvButtonImageOf(c, group, button);
  if (!image) return 1;
  // The product is formed in 64 bits before the division. A range of 150 at 33 percent gives 49
  // here, the fraction dropped, while the float form below keeps 49.5. Nothing is clamped, so 120
  // percent goes past the range.
  const int32_t value = static_cast<int32_t>(int64_t{range} * percent / 100);
  const float fvalue = static_cast<float>(percent) * static_cast<float>(range) / 100.0f;
  // Every axis value other than 0 means vertical here, whereas btn_slide_get accepts only 0 and 1.
  SetOffset(image, axis == 0 ? 0 : 1, value, fvalue);
  return 1;
}

int CmdBtnSetToggle(AdvContext* c) {
  AdvArgs args(c);
  const int32_t group = args.Int(), button = args.Int(), value = args.Int();
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "btn_set_toggle  %d, %d, %d", group, button, value);
  if (!AdvButtonQueryCheck(group, button, "btn_set_toggle  %d, %d, %d over ID",
                           "btn_set_toggle  %d, %d, %d over NO", group, button, value))
    return 1;
  if (!AdvButtonImageOf(c, group, button)) return 1;
  // The value is kept once per group, and the queued request carries it together with the button
  // number.
  c->buttons.groups[group].lToggle = value;
  AdvDisplayRequestQueue(c, ADV_REQUEST_BUTTON_TOGGLE, group, button, value);
  return 1;
}

int CmdBtnGetToggle(AdvContext* c) {
  AdvArgs args(c);
  const int32_t group = args.Int(), button = args.Int();
  if (!AdvButtonSetupCheck(group, button)) return 0;
  // The button only decides between the group's value and 0: two existing buttons of one group
  // read the same toggle.
  const int32_t value = AdvButtonImageOf(c, group, button) ? c->buttons.groups[group].lToggle : 0;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "[%d]btn_get_toggle  %d, %d", value, group, button);
  AdvSetResult(c, value);
  return 1;
}

const AdvCommandEntry kCommands[] = {
    {0x080004, "btn_hide", CmdBtnHide},
    {0x080005, "btn_show", CmdBtnShow},
    {0x080006, "btn_set_pos", CmdBtnSetPos},
    {0x080007, "btn_set_rect", CmdBtnSetRect},
    {0x080009, "btn_slide_get", CmdBtnSlideGet},
    {0x08000a, "btn_slide_set", CmdBtnSlideSet},
    {0x08000b, "btn_slide_begin", CmdBtnSlideBegin},
    {0x08000c, "btn_slide_end", CmdBtnSlideEnd},
    {0x08000d, "btn_set_toggle", CmdBtnSetToggle},
    {0x08000e, "btn_get_pos", CmdBtnGetPos},
    {0x080010, "btn_set_alpha", CmdBtnSetAlpha},
    {0x080016, "btn_set_hit", CmdBtnSetHit},
    {0x080025, "btn_get_alpha", CmdBtnGetAlpha},
    {0x080027, "btn_get_toggle", CmdBtnGetToggle},
    {0x080028, "btn_get_wh", CmdBtnGetWh},
};
// A static object takes the table, so the commands are registered during static initialisation and
// not by an explicit call here.
const AdvCommandRegistration kRegistration(kCommands);

}  // namespace
