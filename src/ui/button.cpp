// Button groups: setup and release, the per-frame dispatch of hover, leave and click handlers,
// the input guard and the operations the message window calls.
#include "ui/button.h"

#include <cstring>

#include "core/context.h"
#include "graphics/action.h"
#include "graphics/image.h"
#include "platform/button.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/sprite.h"
#include "platform/time.h"
#include "script/call_records.h"
#include "script/interpreter.h"
#include "text/text_peers.h"
#include "util/int32.h"

namespace {

// Turns the pointer's contact with buttons into script subroutine calls. Each frame
// AdvButtonUpdate asks the initialised, unlocked groups for their platform reaction and picks
// click, hover or nothing; a handler is not run here but entered by pushing a return record and
// moving the script point. The hovered button is remembered in lpHovered, which a hover sets and a
// leave, click or removal clears. While the input guard is non-zero the dispatch does nothing. A
// group must be initialised before buttons are added. The child-link table stands apart and lets
// images follow others.
struct ButtonChild {
  AdvImage* child;
  uint32_t parent;  // image number, 0 none
};
// One flat row of 16 x 128 entries: button 5 of group 2 is entry 261. The images are not owned.
ButtonChild g_children[ADV_BUTTON_GROUPS * ADV_BUTTONS_PER_GROUP];

bool GroupValid(int group) { return group >= 0 && group < ADV_BUTTON_GROUPS; }
bool NumberValid(int n) { return n >= 0 && n < ADV_BUTTONS_PER_GROUP; }

AdvButtonGroup* GroupOf(AdvContext* context, int group) {
  return GroupValid(group) ? &context->buttons.groups[group] : nullptr;
}

KuvHandle PlatformGroup(const AdvButtonGroup& g) { return static_cast<KuvHandle>(g.hGroup); }

// The sprite of an existing button, or 0.
KuvHandle SpriteOf(AdvContext* context, int group, int n) {
  AdvButton* b = AdvButtonSlot(context, group, n);
  return b && b->lpImage ? b->lpImage->hSprite : 0;
}

int NumberOf(const AdvButtonGroup& g, const AdvButton* b) {
  for (int n = ADV_BUTTONS_PER_GROUP - 1; n >= 0; --n)
    if (&g.buttons[n] == b) return n;
  return -1;
}

bool SkipWordClear() { return isAdvSkipIs() == 0; }

// Runs LABEL as a subroutine of KIND: the return record, then the jump.
void CallLabel(AdvContext* context, int32_t label, int32_t kind) {
  // The record must be pushed before the script point moves, or the return would lead to the
  // handler itself. With label base 1000 and script point 1500, label 40 pushes 1500 and continues
  // at 1040.
  AdvDataEntryPush(context, ADV_TAG_DATA_ENTRY, context->vm.scriptPoint, kind);
  context->vm.scriptPoint = context->vm.labelBase + static_cast<uint32_t>(label);
}

void ClearHover(AdvButtonGroup& g) {
  g.lpHovered = nullptr;
  g.lpHoveredImage = nullptr;
}

// A click on the group: the clicked button's handler, then the hovered button's leave on top.
void DispatchClick(AdvContext* context, int gi, AdvButtonGroup& g, KuvHandle clicked) {
  for (int n = ADV_BUTTONS_PER_GROUP - 1; n >= 0; --n) {
    AdvButton& b = g.buttons[n];
    if (!b.lpImage || b.lpImage->hSprite != clicked) continue;
    if (b.lClickLabel == 0) {
      // A button without a click label ends the matter: with the handle zeroed no further sprite
      // matches, and the leave below is skipped too. A disabled button just lets the search go on,
      // so the leave still runs.
      clicked = 0;
      continue;
    }
    if (b.dwFlags & 1) continue;
    KuvDebugPrintf(KUV_LOG_TRACE, 0, "click btn[%d][%d] [%d] ret / %d", gi, n, b.lClickLabel,
                   static_cast<int>(context->vm.scriptPoint));
    CallLabel(context, b.lClickLabel, ADV_RETURN_CLICK);
    g.lLastClicked = n;
    if (SkipWordClear()) AdvButtonGuardSet(context, 100);
    AdvActionClearActive(context);  // ends the active set, then the reserved ones
    break;
  }
  // The leave is pushed after the click, so it runs first and returns to the start of the click
  // handler. From script point 1500 with base 1000, click label 40 and off label 60, the records
  // hold 1500 and 1040 and the script goes on at 1060.
  if (g.lpHovered && clicked) {
    g.lLastLeft = NumberOf(g, g.lpHovered);
    AdvButtonLeave(context, g.lpHovered);
    ClearHover(g);
  }
}

// The pointer on sprite H: a leave of another hovered button, or the hover of a new one.
void DispatchHover(AdvContext* context, int gi, AdvButtonGroup& g, KuvHandle h) {
  if (g.lpHovered) {
    if (g.lpHovered->lpImage && g.lpHovered->lpImage->hSprite == h) return;
    AdvButtonMarkLeft(g);
    AdvButtonLeave(context, g.lpHovered);
    ClearHover(g);
    // The new button has to wait for a later frame; this path sets no guard that would delay it.
    return;
  }
  for (int n = ADV_BUTTONS_PER_GROUP - 1; n >= 0; --n) {
    AdvButton& b = g.buttons[n];
    if (!b.lpImage || b.lpImage->hSprite != h) continue;
    // Without a hover label the button is not remembered as hovered, so its off label is not
    // called later either.
    if (b.lOnLabel == 0) return;
    if (b.dwFlags & 1) continue;
    KuvDebugPrintf(KUV_LOG_TRACE, 0, "on btn[%d][%d] [%d] ret / %d / stack(%d)", gi, n, b.lOnLabel,
                   static_cast<int>(context->vm.scriptPoint), context->stackDepth);
    CallLabel(context, b.lOnLabel, ADV_RETURN_CONTINUE);
    g.lLastHovered = n;
    g.lpHovered = &b;
    g.lpHoveredImage = b.lpImage;
    // Taken before the handler has run, so it holds the sprite as it was at the moment of
    // hovering.
    KuvSpriteGetInfo(h, reinterpret_cast<uint32_t*>(g.hoveredInfo));
    if (SkipWordClear()) AdvButtonGuardSet(context, 50);
    return;
  }
}

// The pointer on no button: the hovered button's leave.
void DispatchNothing(AdvContext* context, AdvButtonGroup& g) {
  if (!g.lpHovered || !g.lpHovered->lpImage || !g.lpHovered->lpImage->hSprite) return;
  AdvButtonMarkLeft(g);
  AdvButtonLeave(context, g.lpHovered);
  ClearHover(g);
  if (SkipWordClear()) AdvButtonGuardSet(context, 50);
}

// A locked group sits out the frame; a timed lock ends once its time has passed.
bool LockedThisFrame(AdvButtonGroup& g) {
  if (!g.bLocked) return false;
  // The frame that ends the lock is still sat out. Started at 1000 for 200 ms, a lock is dropped
  // in the first frame at 1200 or later and the group reacts in the next. A lock time of 0 has no
  // end of its own.
  if (g.dwLockTime != 0 && KuvtimeGetTime() - g.dwLockStart >= g.dwLockTime) g.bLocked = 0;
  return true;
}

// One group's reaction of this frame; true when it makes the frame a button frame.
bool UpdateGroup(AdvContext* context, int gi, AdvButtonGroup& g) {
  if (!g.bInit || LockedThisFrame(g)) return false;
  uint32_t reaction[4] = {};
  const KuvHandle clicked = KuvButtonGetReaction(PlatformGroup(g), reaction);
  // Tested before the click, so a click reported together with it is dropped along with the input.
  if (reaction[2]) {
    KuvInputClear();
    return true;
  }
  if (clicked) {
    DispatchClick(context, gi, g, clicked);
    return true;
  }
  if (reaction[1]) {
    DispatchHover(context, gi, g, reaction[1]);
  } else {
    DispatchNothing(context, g);
  }
  return false;
}

}  // namespace

int AdvButtonUpdate(AdvContext* context) {
  AdvButtonSystem& system = context->buttons;
  // The guard is tested once, before the loop, so a guard set by one group does not stop the later
  // groups of the same frame. Its time is not checked here.
  if (system.dwInvalidTime != 0) return 0;
  int result = 0;
  for (int gi = 0; gi < ADV_BUTTON_GROUPS; ++gi)
    if (UpdateGroup(context, gi, system.groups[gi])) result = 1;
  // A click that went to a button must not also advance the message text.
  if (result) context->textWindow.bAdvance = 0;
  return result;
}

int AdvButtonClickHit(AdvContext* context) {
  const uint32_t keys = context->buttons.bReleaseMode ? KuvInputGetKeyPull() : KuvInputGetKeyPush();
  if (!(keys & KUV_KEY_LBUTTON)) return 0;
  const int x = KuvInputGetMouseX(), y = KuvInputGetMouseY();
  for (const AdvButtonGroup& g : context->buttons.groups)
    if (g.bInit && KuvButtonHitTest(PlatformGroup(g), x, y)) return 1;
  return 0;
}

// The last call wins, even with a shorter time: 50 after 100 in the same frame leaves 50.
void AdvButtonGuardSet(AdvContext* context, uint32_t ms) {
  context->buttons.dwGuardStart = KuvtimeGetTime();
  context->buttons.dwInvalidTime = ms;
}

void AdvButtonLeave(AdvContext* context, AdvButton* button) {
  if (!button || button->lOffLabel == 0) return;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "off btn[%d] ret / %d / stack(%d)", button->lOffLabel,
                 static_cast<int>(context->vm.scriptPoint), context->stackDepth);
  CallLabel(context, button->lOffLabel, ADV_RETURN_CONTINUE);
}

void AdvButtonMarkLeft(AdvButtonGroup& group) {
  const int n = NumberOf(group, group.lpHovered);
  if (n >= 0) group.lLastLeft = n;
}

AdvButton* AdvButtonSlot(AdvContext* context, int group, int n) {
  AdvButtonGroup* g = GroupOf(context, group);
  return g && NumberValid(n) ? &g->buttons[n] : nullptr;
}

int32_t AdvButtonImageIndex(int group, int n) {
  if (!GroupValid(group) || !NumberValid(n)) return -1;
  const int32_t index = ADV_IMAGE_BANK_BASE + group * ADV_BUTTONS_PER_GROUP + n;
  return index < ADV_IMAGE_USABLE ? index : -1;
}

int32_t AdvButtonPriority(const AdvContext* context, int n) { return adv::WrapAdd(adv::WrapSub(context->priorityBase, n), 4866); }

int AdvButtonGroupInit(AdvContext* context, int group, int32_t sound_id0, int32_t sound_id1,
                       uint32_t hover_sound, uint32_t click_sound) {
  AdvButtonGroup* g = GroupOf(context, group);
  if (!g) return 0;
  // A live group is wiped completely here. The values that stay, as said below, are those left by
  // AdvButtonGroupUninit.
  if (g->bInit) AdvButtonGroupRelease(context, group);
  // The last numbers and the toggle value of an earlier life of the group stay.
  g->bInit = 1;
  g->bLocked = 0;
  g->dwLockTime = 0;
  g->dwLockStart = 0;
  g->hGroup = static_cast<int32_t>(KuvButtonCreateEx(hover_sound, click_sound, 0));
  ClearHover(*g);
  g->lSoundIds[0] = sound_id0;
  g->lSoundIds[1] = sound_id1;
  for (int32_t& special : g->lSpecial) special = -1;
  return 1;
}

AdvImage* AdvButtonAdd(AdvContext* context, int group, int n, uint32_t sprite) {
  AdvButtonGroup* g = GroupOf(context, group);
  const int32_t index = AdvButtonImageIndex(group, n);
  if (!g || !g->bInit || index < 0) return nullptr;
  AdvButton& b = g->buttons[n];
  // An old button leaves the platform group while its sprite handle can still be read. The hover
  // record is dropped without a leave call, as the slot is about to hold another button.
  if (b.lpImage) {
    KuvButtonDelete(PlatformGroup(*g), b.lpImage->hSprite);
    if (g->lpHovered == &b) ClearHover(*g);
    AdvImageReleaseNow(b.lpImage);
  }
  b = AdvButton{};
  AdvImage* image = AdvImageAlloc(ADV_IMAGE_KIND_BANK, index - ADV_IMAGE_BANK_BASE);
  if (!image) return nullptr;
  image->hSprite = sprite;
  b.lpImage = image;
  KuvButtonEntry(PlatformGroup(*g), sprite);
  return image;
}

void AdvButtonGroupRelease(AdvContext* context, int group) {
  AdvButtonGroup* g = GroupOf(context, group);
  if (!g || !g->bInit) return;
  for (AdvButton& b : g->buttons) {
    if (b.lpImage) AdvImageReleaseNow(b.lpImage);
    b = AdvButton{};
  }
  KuvButtonRelease(PlatformGroup(*g));  // the platform group releases its two sounds
  std::memset(g, 0, sizeof *g);
  // Zero would name button 0, so an empty special has to be -1.
  for (int32_t& special : g->lSpecial) special = -1;
}

void AdvButtonGroupUninit(AdvContext* context, int group) {
  AdvButtonGroup* g = GroupOf(context, group);
  if (!g || !g->bInit) return;
  for (AdvButton& b : g->buttons) {
    if (b.lpImage) AdvImageRelease(b.lpImage);  // the sprite goes with the next run
    b = AdvButton{};
  }
  KuvButtonRelease(PlatformGroup(*g));
  ClearHover(*g);
  g->hGroup = 0;
  g->bInit = 0;
}

void AdvButtonReleaseAll(AdvContext* context) {
  context->buttons.bRunSkip = 0;
  for (int gi = 0; gi < ADV_BUTTON_GROUPS; ++gi) {
    AdvButtonGroupRelease(context, gi);
    AdvButtonGroup& g = context->buttons.groups[gi];
    // Repeated here because AdvButtonGroupRelease returns at once for a group already
    // uninitialised, which keeps its specials and toggle value.
    for (int32_t& special : g.lSpecial) special = -1;
    g.lToggle = 0;
  }
}

void AdvButtonChildUpdate(AdvContext*) {
  for (ButtonChild& entry : g_children) {
    if (!entry.child || !entry.parent) continue;
    const AdvImage* parent = AdvImageFromNumber(entry.parent);
    if (!parent) continue;
    // Kept and put back around the follow, so the child's own colour survives whatever it takes
    // from the parent.
    const uint32_t colour = entry.child->t.dwColour;
    AdvImageFollow(entry.child, parent);
    entry.child->t.dwColour = colour;
  }
}

void AdvButtonChildClear() { std::memset(g_children, 0, sizeof g_children); }

int AdvButtonChildSet(int group, int child, AdvImage* image, uint32_t parent) {
  if (!GroupValid(group) || !NumberValid(child)) return 0;
  g_children[group * ADV_BUTTONS_PER_GROUP + child] = ButtonChild{image, parent};
  return 1;
}

void AdvButtonSetState(AdvContext* context, int group, int button, int enabled, int row) {
  const KuvHandle sprite = SpriteOf(context, group, button);
  if (!sprite) return;
  // A non-zero sprite proves that the group number is in range, so it can index the array
  // directly.
  const KuvHandle platform = PlatformGroup(context->buttons.groups[group]);
  KuvButtonCtrl(platform, sprite, enabled);
  KuvButtonSetPos(platform, sprite, row);
}

void AdvButtonResetRow(AdvContext* context, int group, int button) {
  const KuvHandle sprite = SpriteOf(context, group, button);
  if (!sprite) return;
  const KuvHandle platform = PlatformGroup(context->buttons.groups[group]);
  KuvButtonReset(platform, sprite);
  KuvButtonSetPos(platform, sprite, 3);
}

void AdvButtonView(AdvContext* context, int group, int button, int show) {
  AdvButtonGroup* g = GroupOf(context, group);
  if (!g) return;
  if (button == -1) {
    for (AdvButton& b : g->buttons)
      if (b.lpImage) KuvSpriteViewCtrl(b.lpImage->hSprite, show);
    return;
  }
  if (const KuvHandle sprite = SpriteOf(context, group, button)) KuvSpriteViewCtrl(sprite, show);
}

// Styles are not slot numbers: style 2 is voice in slot 2, but style 3 is auto in slot 1.
// ADV_BUTTON_STYLE_REC2 has no slot and gives -1.
int AdvButtonSpecialGet(AdvContext* context, int group, int style) {
  AdvButtonGroup* g = GroupOf(context, group);
  if (!g) return -1;
  switch (style) {
    case ADV_BUTTON_STYLE_SKIP: return g->lSpecial[0];
    case ADV_BUTTON_STYLE_AUTO: return g->lSpecial[1];
    case ADV_BUTTON_STYLE_VOICE: return g->lSpecial[2];
    case ADV_BUTTON_STYLE_NAME: return g->lSpecial[3];
    case ADV_BUTTON_STYLE_REC: return g->lSpecial[4];
    case ADV_BUTTON_STYLE_VOICE2: return g->lSpecial[5];
    default: return -1;
  }
}

void AdvButtonSetRow(AdvContext* context, int group, int n, int row) {
  if (const KuvHandle sprite = SpriteOf(context, group, n))
    KuvButtonSetPos(PlatformGroup(context->buttons.groups[group]), sprite, row);
}
