// Group 0x09, skip, auto and the settings of system.dat: the skip and auto switches with the
// message window's icons and buttons, the auto speed, window mode, skip over unread text, screen
// effects, aspect position, cursor hide time and the all-mosaic thumbnail flag.
#include "ui/system_commands.h"

#include "core/context.h"
#include "core/system_data.h"
#include "core/task_data.h"
#include "platform/effect.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/window.h"
#include "script/command.h"
#include "script/interpreter.h"
#include "script/script_thread.h"
#include "text/text_window.h"
#include "ui/button.h"
#include "util/int32.h"

namespace {

// Script commands that switch skip and auto mode and read or change the player's settings. The two
// modes live in the context and are mirrored in the message window's icon and, through WindowGroup
// and ShowModeRow, in its buttons. The other settings go through AdvSystemSettings, and those with
// a direct effect on the window, effects or cursor are also passed to the platform layer. Setters
// take their value from AdvArgs, getters answer with AdvSetResult.
constexpr uint32_t kNoGroup = 0xFFFF;
constexpr int32_t kAutoSpeedMax = 100;

// The message window's attached button group, or -1.
int32_t WindowGroup(const AdvContext* c) {
  // Only the low 16 bits name the group, so -1 and 0xFFFF both mean none.
  const uint32_t group = static_cast<uint32_t>(c->textWindow.lButtonGroup) & 0xFFFF;
  return group == kNoGroup ? -1 : static_cast<int32_t>(group);
}

// The window's skip or auto button shows ROW; WARNING when its role names no button.
void ShowModeRow(AdvContext* c, int32_t group, int style, int row, const char* warning) {
  const int n = AdvButtonSpecialGet(c, group, style);
  // A role without a button is normal and stays silent. The warning is for a role whose slot is
  // missing or has no image.
  if (n == -1) return;
  AdvButton* b = AdvButtonSlot(c, group, n);
  if (!b || !b->lpImage) {
    KuvDebugPrintf(KUV_LOG_NOTICE, 0, "%s", warning);
    return;
  }
  AdvButtonSetRow(c, group, n, row);
}

// Skip may not start on a message never read unless unread text may be skipped.
bool SkipRefused(const AdvContext* c, uint8_t on) {
  // Switching off is never refused. bCurrentRead belongs to the message now in the window.
  return on && !AdvSystemSettings().bSkipUnread && !c->textWindow.bCurrentRead;
}

int CmdSkipSet(AdvContext* c) {
  // Only the low byte counts, so 256 switches skip off.
  const uint8_t on = static_cast<uint8_t>(AdvArgs(c).Int() & 0xFF);
  if (SkipRefused(c, on)) {
    // A refusal leaves the mode, icon and button as they were, posts message 1 and still counts as
    // a successful command.
    AdvMessagePost(c, 1, 0);
    KuvDebugPrintf(KUV_LOG_TRACE, 0, "cancel skip_set");
    return 1;
  }
  c->skipMode = on;
  // Skip and auto share one icon choice: 1 for skip, 2 for auto, 0 for none. Whichever command ran
  // last decides it.
  AdvTextIconSelect(c, on ? 1 : 0);
  const int32_t group = WindowGroup(c);
  if (group < 0) {
    KuvDebugPrintf(KUV_LOG_TRACE, 0, "not skip button");
    return 1;
  }
  // Each state has a set of three image rows, so off shows row 0 and on (1) shows row 3.
  ShowModeRow(c, group, ADV_BUTTON_STYLE_SKIP, on * 3, "*Warnning skip_set SpriteIcon is NULL !!");
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "skip_set %d", on);
  return 1;
}

int CmdSkipIs(AdvContext* c) {
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "[%d]skip_is", c->skipMode);
  AdvSetResult(c, c->skipMode);
  return 1;
}

int CmdAutoSet(AdvContext* c) {
  const int32_t on = AdvArgs(c).Int();
  // The mode is stored before the button group is looked up, so it takes effect in a window
  // without buttons too. Unlike skip, the whole word is kept.
  c->autoWord = on;
  AdvTextIconSelect(c, on ? 2 : 0);
  const int32_t group = WindowGroup(c);
  if (group < 0) {
    KuvDebugPrintf(KUV_LOG_TRACE, 0, "not auto button");
    return 1;
  }
  const int row = adv::WrapMul(on, 3);
  ShowModeRow(c, group, ADV_BUTTON_STYLE_AUTO, row, "*Warnning auto_set SpriteIcon is NULL !!");
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "auto_set %d", on);
  return 1;
}

int CmdAutoIs(AdvContext* c) {
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "[%d]auto_is", c->autoWord);
  AdvSetResult(c, c->autoWord);
  return 1;
}

int CmdAutoSetTime(AdvContext* c) {
  const int32_t speed = AdvArgs(c).Int();
  // The unsigned comparison catches negative values as well: -1 becomes 4294967295 and is stored
  // as 100, just as 250 is.
  AdvSystemSettings().lAutoSpeed = static_cast<uint32_t>(speed) <= kAutoSpeedMax ? speed : kAutoSpeedMax;
  return 1;
}

int CmdAutoGetTime(AdvContext* c) {
  const int32_t speed = AdvSystemSettings().lAutoSpeed;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "auto_get_time  [%d]", speed);
  AdvSetResult(c, speed);
  return 1;
}

// Despite its name this changes nothing and takes no argument; it returns the combined skip word
// of isAdvSkipIs.
int CmdAdvSkipSet(AdvContext* c) {
  const int word = isAdvSkipIs();
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "adv_skip_set %XH", static_cast<unsigned>(word));
  AdvSetResult(c, word);
  return 1;
}

// ---- settings kept in system.dat -----------------------------------------------------------

int CmdSetWindowMode(AdvContext* c) {
  const int32_t mode = AdvArgs(c).Int();
  // Applied to the window and stored separately; get_window_mode answers from the stored value.
  KuvWindowChangeMode(mode);
  AdvSystemSettings().lWindowMode = mode;
  return 1;
}

int CmdGetWindowMode(AdvContext* c) {
  AdvSetResult(c, AdvSystemSettings().lWindowMode);
  return 1;
}

int CmdSetSkipUnread(AdvContext* c) {
  // Consulted by SkipRefused at the next skip_set; a skip already running is not stopped here.
  AdvSystemSettings().bSkipUnread = AdvArgs(c).Int();
  return 1;
}

int CmdGetSkipUnread(AdvContext* c) {
  AdvSetResult(c, AdvSystemSettings().bSkipUnread);
  return 1;
}

int CmdSetEffectEnable(AdvContext* c) {
  const int32_t on = AdvArgs(c).Int();
  KuvEffectEnable(on);
  AdvSystemSettings().bEffectEnable = on;
  return 1;
}

int CmdGetEffectEnable(AdvContext* c) {
  // Asks the effect layer for its current state, not the stored setting as the other getters here
  // do.
  AdvSetResult(c, KuvEffectEnableIs());
  return 1;
}

int CmdAspectPositionEnable(AdvContext* c) {
  const int32_t on = AdvArgs(c).Int();
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "aspect_position_enable %d", on);
  // Only stored; no platform call is made here.
  AdvSystemSettings().bAspectPosition = on;
  return 1;
}

int CmdGetAspectPositionEnable(AdvContext* c) {
  AdvSetResult(c, AdvSystemSettings().bAspectPosition);
  return 1;
}

int CmdSetHideCursorTime(AdvContext* c) {
  const int32_t ms = AdvArgs(c).Int();
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "set_hide_cursor_time %d", ms);
  AdvSystemSettings().dwCursorHideTime = ms;
  // The setting and the platform timer have to change together, as the getter reads only the
  // setting.
  KuvCursorSetAutoHideTime(ms);
  return 1;
}

int CmdGetHideCursorTime(AdvContext* c) {
  const int32_t ms = AdvSystemSettings().dwCursorHideTime;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "[%d]get_hide_cursor_time", ms);
  AdvSetResult(c, ms);
  return 1;
}

int CmdSetAllMosaicThumbnail(AdvContext* c) {
  const int32_t on = AdvArgs(c).Int();
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "set_allmosaicthumbnail %d", on);
  AdvSystemSettings().bAllMosaicThumbnail = on;
  return 1;
}

const AdvCommandEntry kCommands[] = {
    {0x090000, "skip_set", CmdSkipSet},
    {0x090001, "skip_is", CmdSkipIs},
    {0x090002, "auto_set", CmdAutoSet},
    {0x090003, "auto_is", CmdAutoIs},
    {0x090004, "auto_set_time", CmdAutoSetTime},
    {0x090005, "auto_get_time", CmdAutoGetTime},
    {0x090006, "set_window_mode", CmdSetWindowMode},
    {0x090007, "set_skip_unread", CmdSetSkipUnread},
    {0x090008, "set_effect_enable", CmdSetEffectEnable},
    {0x090009, "get_window_mode", CmdGetWindowMode},
    {0x09000a, "get_skip_unread", CmdGetSkipUnread},
    {0x09000b, "get_effect_enable", CmdGetEffectEnable},
    {0x090026, "aspect_position_enable", CmdAspectPositionEnable},
    {0x090027, "get_aspect_position_enable", CmdGetAspectPositionEnable},
    {0x09002d, "set_allmosaicthumbnail", CmdSetAllMosaicThumbnail},
    {0x090031, "set_hide_cursor_time", CmdSetHideCursorTime},
    {0x090032, "get_hide_cursor_time", CmdGetHideCursorTime},
    {0x09003e, "adv_skip_set", CmdAdvSkipSet},
};
// Constructing this static registers the table at start-up; nothing else in the file refers to the
// handlers.
const AdvCommandRegistration kRegistration(kCommands);

}  // namespace

void AdvTempStore(AdvContext* context, int32_t index, int32_t value) {
  // An index outside the array is dropped without a message, so callers need not check it first.
  if (index >= 0 && index < ADV_TEMP_MEMORY_SIZE) context->tempMemory[index] = value;
}

AdvSystemData& AdvSystemSettings() {
  static AdvSystemData stand_in;
  AdvTaskData* data = AdvTaskDataGet();
  // Without task data the caller gets the function's own static object, so the reference is always
  // usable. Values written there are not carried over once task data exists, so fetch the
  // reference anew for each use.
  return data ? data->system : stand_in;
}
