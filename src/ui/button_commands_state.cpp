// Group 0x08, state and input: enabling, locking, the release mode, the guard, the last
// clicked, hovered and left buttons and the hover queries; then the animations of button images
// and the special message-window roles.
#include "core/context.h"
#include "graphics/anim.h"
#include "graphics/display_request.h"
#include "graphics/image.h"
#include "platform/button.h"
#include "platform/input.h"
#include "platform/sprite.h"
#include "platform/time.h"
#include "script/command.h"
#include "script/operands.h"
#include "ui/button_commands.h"

namespace {

// Carries out the script commands for a button's state and input: enabling, group locks, the
// guard, hover and click queries, animations and special roles. The state lives in c->buttons and
// its groups, and the platform keeps its own view of buttons by group and sprite, so enabling and
// the release mode update both sides. Queries answer through AdvSetResult, often with -1 for a bad
// group or for no button. The hovered pointer, the last numbers and the lock fields are shared
// state of the group, which other button code reads and changes too.
bool GroupInRange(int32_t group) { return group >= 0 && group < ADV_BUTTON_GROUPS; }

// ---- enabling and locking ----------------------------------------------------------------------

void EnableButton(AdvContext* c, int32_t group, int32_t n, int32_t enable) {
  AdvButton& b = c->buttons.groups[group].buttons[n];
  // Without an image there is no sprite to pass to the platform, so the slot is skipped and its
  // flag stays as it was.
  if (!b.lpImage) return;
  KuvButtonCtrl(AdvButtonPlatformGroup(c, group), b.lpImage->hSprite, enable);
  // Bit 0 means disabled, the reverse of the operand. It has to follow the platform call, since
  // btn_get_status reads this bit and does not ask the platform.
  b.dwFlags = enable ? (b.dwFlags & ~1u) : (b.dwFlags | 1u);
}

int CmdBtnEnable(AdvContext* c) {
  AdvArgs args(c);
  const int32_t group = args.Int(), button = args.Int(), enable = args.Int();
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "btn_enable  %d, %d, %d", group, button, enable);
  // -1 stands for the whole group and would fail the button check, so 0 is checked in its place.
  // The group is still tested, and a message shows the number the script gave.
  const int32_t checked = button == -1 ? 0 : button;
  if (!AdvButtonQueryCheck(group, checked, "btn_enable  %d, %d, %d over ID", "btn_enable  %d, %d, %d over NO",
                           group, button, enable))
    return 1;
  if (button == -1) {
    // Slots without an image are skipped by EnableButton, so a button set later is not reached by
    // this pass.
    for (int32_t n = 0; n < ADV_BUTTONS_PER_GROUP; ++n) EnableButton(c, group, n, enable);
  } else {
    EnableButton(c, group, button, enable);
  }
  return 1;
}

int CmdBtnSetState(AdvContext* c) {
  AdvArgs args(c);
  const int32_t group = args.Int(), button = args.Int(), enable = args.Int(), row = args.Int();
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "btn_set_state  %d, %d, %d, %d", group, button, enable, row);
  // This uses the setup form of the check, so bad numbers make the command return 0, while
  // btn_enable returns 1 for them.
  if (!AdvButtonSetupCheck(group, button)) return 0;
  AdvButtonSetState(c, group, button, enable, row);
  return 1;
}

int CmdBtnLock(AdvContext* c) {
  AdvArgs args(c);
  const int32_t group = args.Int(), time = args.Int();
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "btn_lock %d, %d", group, time);
  if (!GroupInRange(group)) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "***btn_lock %d, %d over ID", group, time);
    return 1;
  }
  AdvButtonGroup& g = c->buttons.groups[group];
  g.bLocked = 1;
  // Time 0 asks for a lock without a limit, stored as the largest unsigned value with a start of
  // 0. Any other time is stored with the present clock value, from which it can be measured.
  // Locking again replaces the earlier time and start.
  g.dwLockTime = time ? static_cast<uint32_t>(time) : 0xFFFFFFFFu;
  g.dwLockStart = time ? KuvtimeGetTime() : 0;
  return 1;
}

int CmdBtnUnlock(AdvContext* c) {
  AdvArgs args(c);
  const int32_t group = args.Int();
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "btn_unlock %d", group);
  if (!GroupInRange(group)) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "***btn_unlock %d over ID", group);
    return 1;
  }
  AdvButtonGroup& g = c->buttons.groups[group];
  // The time and start are cleared with the flag, so nothing of an earlier timed lock is left for
  // the next one.
  g.bLocked = 0;
  g.dwLockTime = 0;
  g.dwLockStart = 0;
  return 1;
}

int CmdBtnIsLock(AdvContext* c) {
  AdvArgs args(c);
  const int32_t group = args.Int();
  if (!GroupInRange(group)) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "btn_is_lock  %d over ID", group);
    // -1 keeps a bad group apart from an unlocked one, which reads 0.
    AdvSetResult(c, -1);
    return 1;
  }
  const int32_t locked = c->buttons.groups[group].bLocked;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "btn_is_lock %d => %d", group, locked);
  AdvSetResult(c, locked);
  return 1;
}

// ---- release mode, guard and run skip ----------------------------------------------------------

int CmdBtnMode(AdvContext* c) {
  const int32_t mode = AdvArgs(c).Int();
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "btn_mode  %d", mode);
  // The mode is held twice, in the context and in the platform. Both get the same 0 or 1, whatever
  // nonzero number the script passes.
  c->buttons.bReleaseMode = mode != 0;
  KuvButtonMode(mode != 0 ? 1 : 0);
  return 1;
}

int CmdBtnSetInvalidTime(AdvContext* c) {
  const int32_t ms = AdvArgs(c).Int();
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "btn_set_invalid_time  %d", ms);
  AdvButtonGuardSet(c, static_cast<uint32_t>(ms));
  return 1;
}

int CmdBtnRunSkip(AdvContext* c) {
  const int32_t flag = AdvArgs(c).Int();
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "btn_run_skip %d", flag);
  // Stored just as given, without being reduced to 0 or 1 as btn_mode does.
  c->buttons.bRunSkip = flag;
  return 1;
}

int CmdBtnIsProcessing(AdvContext* c) {
  const int32_t group = AdvArgs(c).Int();
  if (group == -1) {
    int32_t any = 0;
    // -1 asks about all groups together: one busy group is enough for 1. Groups that are not
    // initialised are left out before the platform is asked.
    for (int32_t g = 0; g < ADV_BUTTON_GROUPS; ++g)
      if (c->buttons.groups[g].bInit && KuvButtonIsProcessing(AdvButtonPlatformGroup(c, g))) any = 1;
    AdvSetResult(c, any);
    return 1;
  }
  if (!GroupInRange(group)) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "***btn_is_processing group %d error", group);
    AdvSetResult(c, 0);
    return 0;
  }
  AdvSetResult(c, KuvButtonIsProcessing(AdvButtonPlatformGroup(c, group)) != 0 ? 1 : 0);
  return 1;
}

enum : int32_t {
  // Each value is a bit of its own, so several conditions can be reported in one number. A locked
  // group with a disabled button gives 4 + 8 = 12.
  kStatusGuard = 1,
  kStatusNotInitialised = 2,
  kStatusLocked = 4,
  kStatusDisabled = 8,
  kStatusMissing = 16,
};

int CmdBtnGetStatus(AdvContext* c) {
  AdvArgs args(c);
  const int32_t group = args.Int(), button = args.Int();
  if (!AdvButtonQueryCheck(group, button, "btn_get_status  %d, %d, %d over group", "btn_get_status  %d, %d, %d over NO",
                           group, button, -1)) {
    // -1 has all bits set, so a script must compare with -1 before it tests single bits.
    AdvSetResult(c, -1);
    return 1;
  }
  const AdvButtonGroup& g = c->buttons.groups[group];
  // The slots are part of the group's table, so this one can be read even when the group is not
  // initialised or the slot is empty. An uninitialised group with an empty, enabled slot gives 2 +
  // 16 = 18, provided neither guard nor lock is set.
  const AdvButton& b = g.buttons[button];
  int32_t status = 0;
  if (c->buttons.dwInvalidTime != 0) status |= kStatusGuard;
  if (!g.bInit) status |= kStatusNotInitialised;
  if (g.bLocked) status |= kStatusLocked;
  if (b.dwFlags & 1) status |= kStatusDisabled;
  if (!b.lpImage) status |= kStatusMissing;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "btn_get_status [%d]  %d, %d", status, group, button);
  AdvSetResult(c, status);
  return 1;
}

// ---- the last clicked, hovered and left buttons -------------------------------------------------

// One of the group's "last" numbers; -1 (ERROR logged) for a group outside 0..15.
int LastNumber(AdvContext* c, int32_t AdvButtonGroup::*field, const char* trace, const char* error) {
  // FIELD picks which of the group's numbers is read, so the three queries differ only in that and
  // in their messages. TRACE takes the number before the group, while ERROR takes the group alone.
  // Reading does not reset the number.
  const int32_t group = AdvArgs(c).Int();
  if (!GroupInRange(group)) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, error, group);
    AdvSetResult(c, -1);
    return 1;
  }
  const int32_t n = c->buttons.groups[group].*field;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, trace, n, group);
  AdvSetResult(c, n);
  return 1;
}

int CmdBtnGetPush(AdvContext* c) {
  return LastNumber(c, &AdvButtonGroup::lLastClicked, "[%d] btn_get_push %d", "btn_get_push %d");
}
int CmdBtnGetOnmouse(AdvContext* c) {
  return LastNumber(c, &AdvButtonGroup::lLastHovered, "[%d] btn_get_onmouse %d", "***btn_get_onmouse %d over ID");
}
int CmdBtnGetOffmouse(AdvContext* c) {
  return LastNumber(c, &AdvButtonGroup::lLastLeft, "[%d] btn_get_offmouse %d", "***btn_get_offmouse %d");
}

int CmdBtnOnmouseClear(AdvContext* c) {
  const int32_t group = AdvArgs(c).Int();
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "btn_onmouse_clear %d", group);
  if (!GroupInRange(group)) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "*** btn_onmouse_clear %d over ID", group);
    return 1;
  }
  AdvButtonGroup& g = c->buttons.groups[group];
  // With nothing hovered there is nothing to leave, and the last left number is not touched.
  if (!g.lpHovered) return 1;
  // Both calls need the hovered button, and AdvButtonMarkLeft gets only the group, so the pointers
  // may be cleared only after them.
  AdvButtonMarkLeft(g);
  AdvButtonLeave(c, g.lpHovered);
  g.lpHovered = nullptr;
  g.lpHoveredImage = nullptr;
  return 1;
}

// The number of the group's button whose sprite is SPRITE, or -1.
int32_t NumberOfSprite(const AdvButtonGroup& g, KuvHandle sprite) {
  // An empty handle must not be searched for, since it could match an image whose own handle is 0
  // and return a button that was not hit.
  if (!sprite) return -1;
  for (int32_t n = 0; n < ADV_BUTTONS_PER_GROUP; ++n)
    if (g.buttons[n].lpImage && g.buttons[n].lpImage->hSprite == sprite) return n;
  return -1;
}

int CmdBtnGetOnmouseBtnNo(AdvContext* c) {
  const int32_t group = AdvArgs(c).Int();
  // Set before any test, so a bad group, an uninitialised group and a pointer over no button all
  // answer -1.
  AdvSetResult(c, -1);
  if (!GroupInRange(group)) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "btn_get_onmouse_btn_no %d", group);
    return 1;
  }
  const AdvButtonGroup& g = c->buttons.groups[group];
  if (!g.bInit) return 1;
  // The platform is asked what lies under the pointer now, without using lpHovered or the last
  // hovered number, so the answer can differ from btn_get_onmouse. The sprite found is then turned
  // back into a slot number.
  const KuvHandle sprite =
      KuvButtonGetHitSprite(AdvButtonPlatformGroup(c, group), KuvInputGetMouseX(), KuvInputGetMouseY());
  AdvSetResult(c, NumberOfSprite(g, sprite));
  return 1;
}

int CmdBtnOnCheck(AdvContext* c) {
  AdvArgs args(c);
  const int32_t group = args.Int(), button = args.Int();
  if (!AdvButtonSetupCheck(group, button)) return 0;
  int32_t result = 0;
  if (AdvButtonImageOf(c, group, button)) {
    uint32_t reaction[4] = {};
    // The platform is asked about the group as a whole; the button only has to exist. The four
    // reaction words are received but not used, only whether the call reported something.
    result = KuvButtonGetReaction(AdvButtonPlatformGroup(c, group), reaction) != 0 ? 1 : 0;
  }
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "[%d]btn_on_check  %d, %d", result, group, button);
  AdvSetResult(c, result);
  return 1;
}

// ---- animations ------------------------------------------------------------------------------

int CmdBtnSetAnim(AdvContext* c) {
  AdvArgs args(c);
  const int32_t group = args.Int(), button = args.Int(), file = args.Int(), later = args.Int();
  const char* over = "***btn_set_anim %d, %d, %d, %d over ID";
  if (!AdvButtonQueryCheck(group, button, over, over, group, button, file, later)) return 1;
  AdvImage* image = AdvButtonImageOf(c, group, button);
  if (!image) return 1;
  char name[32];
  AdvGetFileName(c, name, static_cast<uint32_t>(file), true);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "btn_set_anim %d, %d, %s, %d", group, button, name, later);
  // The old animation is unloaded before the new one is loaded for the same image. The number is
  // read from the image again afterwards for the start.
  AdvAnimUnload(image->dwAnimeNo);
  AdvAnimLoad(name, image);
  // A nonzero operand leaves the start to a display request, otherwise the animation starts at
  // once. It has been loaded by then in both cases.
  if (later) {
    AdvDisplayRequestQueue(c, ADV_REQUEST_ANIME_START, static_cast<int32_t>(image->dwAnimeNo));
  } else {
    AdvAnimStart(image->dwAnimeNo);
  }
  return 1;
}

int CmdBtnAnimClear(AdvContext* c) {
  AdvArgs args(c);
  const int32_t group = args.Int(), button = args.Int();
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "btn_anim_clear %d, %d", group, button);
  const char* over = "***btn_anim_clear %d, %d over ID";
  if (!AdvButtonQueryCheck(group, button, over, over, group, button)) return 1;
  if (const AdvImage* image = AdvButtonImageOf(c, group, button)) AdvAnimUnload(image->dwAnimeNo);
  return 1;
}

int CmdBtnAnimeIs(AdvContext* c) {
  AdvArgs args(c);
  const int32_t group = args.Int(), button = args.Int();
  if (!AdvButtonSetupCheck(group, button)) return 0;
  const AdvImage* image = AdvButtonImageOf(c, group, button);
  // The test for an image comes first and stops the expression, so IsAnim is not reached for an
  // empty slot and the answer is 0.
  const int32_t used = image && IsAnim(image->dwAnimeNo) ? 1 : 0;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, used ? "btn_anime_is  %d, %d TRUE" : "btn_anime_is  %d, %d FALSE", group, button);
  AdvSetResult(c, used);
  return 1;
}

int CmdBtnAnimeGetStatus(AdvContext* c) {
  AdvArgs args(c);
  const int32_t group = args.Int(), button = args.Int();
  if (!AdvButtonSetupCheck(group, button)) return 0;
  const AdvImage* image = AdvButtonImageOf(c, group, button);
  if (!image) return 1;
  const int32_t state = AdvAnimGetStatus(image->dwAnimeNo);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "btn_anime_get_status  %d, %d %d", group, button, state);
  AdvSetResult(c, state);
  return 1;
}

int CmdBtnAnimeFinish(AdvContext* c) {
  AdvArgs args(c);
  const int32_t group = args.Int(), button = args.Int();
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "btn_anime_finish  %d, %d", group, button);
  if (!AdvButtonSetupCheck(group, button)) return 0;
  if (const AdvImage* image = AdvButtonImageOf(c, group, button)) AdvAnimFinish(image->dwAnimeNo);
  return 1;
}

// ---- special roles ---------------------------------------------------------------------------

enum { kSpecialSkip, kSpecialAuto, kSpecialVoice, kSpecialName, kSpecialRecord, kSpecialVoice2 };

// A role that only an existing button can take; it moves to PRIORITY (0: stays).
bool StoreSpriteRole(AdvContext* c, int32_t group, int32_t button, int slot, int32_t priority) {
  // Numbers above the table are refused here. When there is no image, neither the role nor a
  // priority is changed, and the caller logs the error.
  const AdvImage* image = button < ADV_BUTTONS_PER_GROUP ? AdvButtonImageOf(c, group, button) : nullptr;
  if (!image) return false;
  c->buttons.groups[group].lSpecial[slot] = button;
  // The priority is set on the sprite directly and is not written to the image.
  if (priority) KuvSpriteChangePriority(image->hSprite, priority);
  return true;
}

int CmdBtnExpansion(AdvContext* c) {
  AdvArgs args(c);
  const int32_t group = args.Int(), button = args.Int(), style = args.Int();
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "btn_expansion %d, %d, %d", group, button, style);
  if (!GroupInRange(group)) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "error : btn_expansion %d %d over ID", group, button);
    return 1;
  }
  int32_t* specials = c->buttons.groups[group].lSpecial;
  switch (style) {
    // Skip, voice and auto store the number as it is, without asking whether such a button exists,
    // so these roles can be given before the button is set.
    case ADV_BUTTON_STYLE_SKIP: specials[kSpecialSkip] = button; return 1;
    case ADV_BUTTON_STYLE_VOICE: specials[kSpecialVoice] = button; return 1;
    case ADV_BUTTON_STYLE_AUTO: specials[kSpecialAuto] = button; return 1;
    case ADV_BUTTON_STYLE_NAME:
      // A negative number is stored without a look-up and so takes the role away from the present
      // button. From 0 up the button must already have an image, or the earlier role stays.
      if (button < 0) {
        specials[kSpecialName] = button;
      } else if (!StoreSpriteRole(c, group, button, kSpecialName, 4870)) {
        KuvDebugPrintf(KUV_LOG_ERROR, 0, "error : btn_expansion BTN_STYLE_NAME");
      }
      return 1;
    case ADV_BUTTON_STYLE_REC:
    // Both styles write the same slot, so the later command wins. They differ in priority only:
    // REC moves the sprite to 4870, while REC2 passes 0 and leaves it where it is.
    case ADV_BUTTON_STYLE_REC2:
      if (button < 0) {
        specials[kSpecialRecord] = button;
      } else if (!StoreSpriteRole(c, group, button, kSpecialRecord, style == ADV_BUTTON_STYLE_REC ? 4870 : 0)) {
        KuvDebugPrintf(KUV_LOG_ERROR, 0, "error : btn_expansion BTN_STYLE_REC/REC2");
      }
      return 1;
    case ADV_BUTTON_STYLE_VOICE2:
      specials[kSpecialVoice2] = button;
      if (button < 0 || !StoreSpriteRole(c, group, button, kSpecialVoice2, 4869))
        KuvDebugPrintf(KUV_LOG_ERROR, 0, "error : btn_expansion BTN_STYLE_VOICE2");
      return 1;
    default:
      KuvDebugPrintf(KUV_LOG_ERROR, 0, "error : btn_expansion");
      // An unknown style is the one case in which this command returns 0; a bad group is logged
      // and returns 1.
      return 0;
  }
}

const AdvCommandEntry kCommands[] = {
    {0x08000f, "btn_enable", CmdBtnEnable},
    {0x080011, "btn_get_push", CmdBtnGetPush},
    {0x080012, "btn_expansion", CmdBtnExpansion},
    {0x080013, "btn_lock", CmdBtnLock},
    {0x080014, "btn_unlock", CmdBtnUnlock},
    {0x080015, "btn_set_anim", CmdBtnSetAnim},
    {0x080017, "btn_get_onmouse", CmdBtnGetOnmouse},
    {0x080018, "btn_anim_clear", CmdBtnAnimClear},
    {0x080019, "btn_get_offmouse", CmdBtnGetOffmouse},
    {0x08001a, "btn_onmouse_clear", CmdBtnOnmouseClear},
    {0x08001d, "btn_set_state", CmdBtnSetState},
    {0x080021, "btn_anime_is", CmdBtnAnimeIs},
    {0x080022, "btn_anime_get_status", CmdBtnAnimeGetStatus},
    {0x080023, "btn_anime_finish", CmdBtnAnimeFinish},
    {0x080024, "btn_mode", CmdBtnMode},
    {0x080026, "btn_on_check", CmdBtnOnCheck},
    {0x08002a, "btn_set_invalid_time", CmdBtnSetInvalidTime},
    {0x08002b, "btn_run_skip", CmdBtnRunSkip},
    {0x08002c, "btn_is_lock", CmdBtnIsLock},
    {0x08002e, "btn_is_processing", CmdBtnIsProcessing},
    {0x08002f, "btn_get_onmouse_btn_no", CmdBtnGetOnmouseBtnNo},
    {0x080030, "btn_get_status", CmdBtnGetStatus},
};
// Building this object hands over the table above, so a new command needs only its handler and a
// line in that table.
const AdvCommandRegistration kRegistration(kCommands);

}  // namespace
