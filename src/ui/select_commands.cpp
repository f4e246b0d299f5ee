// The choice commands (group 0x06): select_begin builds the block, end_select waits for the
// player's choice frame after frame.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/context.h"
#include "core/sjis_text.h"
#include "platform/font.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/sprite.h"
#include "platform/task.h"
#include "graphics/sprite_load.h"
#include "save/save_files.h"
#include "script/call_records.h"
#include "script/command.h"
#include "script/interpreter.h"
#include "script/operands.h"
#include "script/script_thread.h"
#include "script/vm_shared.h"
#include "text/text_peers.h"
#include "text/text_window.h"
#include "ui/button.h"
#include "ui/select.h"
#include "util/int32.h"
#include "util/sjis.h"

namespace {

// Builds a block of on-screen choices from script calls and holds the script there until one is
// picked. CmdSelectBegin consumes the whole block itself: NextCall runs the argument code,
// ReadChoice and BuildChoice turn each shown `select` into a button and a text sprite, and
// OpenBlock steps the script back onto end_select. CmdEndSelect then repeats frame after frame,
// with MoveCursor shifting the pointer and PointAtChoices finding the hovered or clicked choice.
// The state lives in c->select, whose dwResult carries this result and the previous one to the
// get_select commands.
constexpr uint32_t kCallWord = 0x00010017;
constexpr uint32_t kSelectCode = 0x060002;
constexpr uint32_t kEndSelectCode = 0x060003;
constexpr uint32_t kChooseKeys = 0x800006;  // left click, Enter, Space
// Argument code between two calls of a block that runs longer than this is taken for a loop.
constexpr int kBlockStepLimit = 1 << 16;

int32_t Priority(const AdvContext* c) { return adv::WrapAdd(c->priorityBase, 4871); }

// Either of bits 0x10 and 0x20 counts; OpenBlock then does not stop at end_select.
bool FastSkipBit() { return (isAdvSkipIs() & 0x30) != 0; }

// The size of a sprite's visible cell (the whole sprite when it has no cells).
void CellSize(KuvHandle sprite, int32_t* w, int32_t* h) {
  // Zeroed first, so a word the call leaves unwritten reads as 0.
  uint32_t info[KUV_INFO_WORDS] = {};
  KuvSpriteGetInfo(sprite, info);
  *w = static_cast<int32_t>(info[KUV_INFO_CELL_WIDTH] ? info[KUV_INFO_CELL_WIDTH] : info[KUV_INFO_WIDTH]);
  *h = static_cast<int32_t>(info[KUV_INFO_CELL_HEIGHT] ? info[KUV_INFO_CELL_HEIGHT] : info[KUV_INFO_HEIGHT]);
}

void SpritePos(KuvHandle sprite, float* x, float* y) {
  uint32_t info[KUV_INFO_WORDS] = {};
  KuvSpriteGetInfo(sprite, info);
  // The info words hold the bit patterns of floats, so they are copied; a cast would convert the
  // integer value instead.
  std::memcpy(x, &info[KUV_INFO_X], 4);
  std::memcpy(y, &info[KUV_INFO_Y], 4);
}

void ChoiceImageName(AdvContext* c, char name[32]) {
  AdvGetFileName(c, name, static_cast<uint32_t>(c->select.lImage), false);
}

// Runs LABEL as a subroutine that goes on where the script stood.
void CallLabel(AdvContext* c, int32_t label) {
  AdvDataEntryPush(c, ADV_TAG_DATA_ENTRY, c->vm.scriptPoint, ADV_RETURN_CONTINUE);
  c->vm.scriptPoint = c->vm.labelBase + static_cast<uint32_t>(label);
}

// ---- select_begin ----

// A scene or history skip reaching a choice ends there: the engine is rebuilt from a save point
// at this command, which then runs again without skip.
bool CancelSkip(AdvContext* c) {
  if (c->historySkip) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "cancel history skip select\n pont=%x save=%x", c->historySkipTarget,
                   c->savePosition[0]);
    c->historySkip = 0;
  } else if (c->sceneSkip) {
    KuvEndUpdate(10);
    KuvDebugPrintf(KUV_LOG_TRACE, 0, "cancel scene skip select\n");
    c->sceneSkip = 0;
  } else {
    return false;
  }
  // A call is 12 bytes (call word, command code, result word), so this is the start of
  // select_begin itself. It has to be taken before anything moves scriptPoint.
  const uint32_t call = c->vm.scriptPoint - 12;
  AdvSavePointTake(c, call);
  if (!AdvSnapshotResume(c)) {
    // Nothing to rebuild from: the command runs again in the next frame.
    c->vm.scriptPoint = call;
    c->vm.yield = 1;
  }
  return true;
}

// Builds the choice of a `select` call in slot I. 0 when its text sprite cannot be made.
int BuildChoice(AdvContext* c, int i, const char* image, const AdvText& text, int32_t x, int32_t y,
                uint32_t flags, int32_t row) {
  AdvSelectState& s = c->select;
  const KuvHandle button = AdvSpriteLoadUnlocked(image, 0, 0, Priority(c));
  s.hButtonSprites[i] = button;
  s.lRows[i] = row;
  s.dwFlags[i] = flags;
  char body[ADV_SELECT_TEXT_SIZE] = {};
  // Text longer than the 260-byte slot is cut here, and the sprite, the log and szTexts all get
  // the same cut text.
  AdvSjisCopyCut(body, sizeof body, text.text.c_str());
  const KuvHandle label = KuvSpriteCreateText(KuvRenderGetActive(), body, Priority(c), -1);
  if (!label) {
    static const AdvSjisText kLine(u8"select CreateText 失敗[%s]");
    KuvDebugPrintf(KUV_LOG_ERROR, 0, kLine.c_str(), body);
    return 0;
  }
  // From here on both handles are in the slot, but lCount does not cover it until OpenBlock. A
  // failure halfway is therefore cleaned up over all slots, not over lCount.
  s.hTextSprites[i] = label;
  AdvSelectColour(c, i);
  KuvSpriteRectSetPos(button, 0, row);
  KuvSpriteSetPos(button, static_cast<float>(x), static_cast<float>(y), 0);
  int32_t bw, bh, tw, th;
  CellSize(button, &bw, &bh);
  CellSize(label, &tw, &th);
  // Centres the text on the button cell: a cell 400 wide at x = 100 with text 120 wide gives 200 +
  // 100 - 60 = 240.
  KuvSpriteSetPos(label, static_cast<float>((bw >> 1) + x - (tw >> 1)), static_cast<float>((bh >> 1) + y - (th >> 1)), 0);
  KuvSpriteViewCtrl(button, 1);
  KuvSpriteViewCtrl(label, 1);
  std::memcpy(s.szTexts[i], body, sizeof body);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "select[%d] %s, %d, %d", i, body, x, y);
  return 1;
}

// The `select` call just read: its arguments, and its choice when it is shown.
int ReadChoice(AdvContext* c, int* built) {
  char image[32];
  ChoiceImageName(c, image);
  AdvArgs args(c);
  const AdvText text = args.Text();
  const uint32_t label = args.Label();
  const int32_t x = args.Int(), y = args.Int();
  const uint32_t flags = static_cast<uint32_t>(args.Int());
  const int32_t row = args.Int();
  if (*built >= ADV_SELECT_ITEMS) return 1;
  // A hidden choice does not advance *built, so the next call overwrites this label and the slots
  // stay without gaps. With the second of three choices hidden, the third lands in slot 1, and the
  // get_select commands report it as 1.
  c->select.lLabels[*built] = static_cast<int32_t>(label);
  if (!(flags & 1)) return 1;
  if (!BuildChoice(c, *built, image, text, x, y, flags, row)) return 0;
  ++*built;
  return 1;
}

// Runs the argument code up to the next call; its command code, or 0 when the code ends first.
uint32_t NextCall(AdvContext* c) {
  static const AdvSjisText kUnknown(u8"[%d]内部コマンドエラー1 code = [0x%08X]");
  for (int steps = 0; steps < kBlockStepLimit && AdvCodeContinues(c->vm); ++steps) {
    if (c->vm.stop) return 0;
    const uint32_t word = AdvFetchInstruction(c->vm);
    // Anything but a call is ordinary code that works out the arguments of the next one. It must
    // run here, before ReadChoice takes those arguments.
    if (word != kCallWord) {
      AdvRunCoreInstruction(c, word, kUnknown.c_str());
      continue;
    }
    // The command code and the result word must both still lie inside the code. A cut-off call
    // yields 0, which CmdSelectBegin refuses as a malformed block.
    if (c->vm.codeSize - c->vm.scriptPoint < 8) return 0;
    uint32_t code, result;
    std::memcpy(&code, c->vm.code + c->vm.scriptPoint, 4);
    std::memcpy(&result, c->vm.code + c->vm.scriptPoint + 4, 4);
    c->vm.scriptPoint += 8;
    c->vm.currentWord = code;
    c->resultRegister = result;
    return code;
  }
  return 0;
}

// A refused block takes the choices it had built with it, so none stays on screen for good.
int RefuseBlock(AdvContext* c) {
  AdvSelectReleaseAllSprites(c);
  c->select.lCount = 0;
  return 0;
}

int BadBlock(AdvContext* c, const char8_t* text) {
  const AdvSjisText line(text);
  KuvDebugPrintf(KUV_LOG_ERROR, 0, line.c_str(), static_cast<int>(c->vm.scriptPoint));
  return RefuseBlock(c);
}

void OpenBlock(AdvContext* c, int built) {
  AdvSelectState& s = c->select;
  // NextCall has already read past end_select. Going back 12 bytes makes it run as a command of
  // its own and wait; under fast skip the script goes on behind it instead.
  if (!FastSkipBit()) c->vm.scriptPoint -= 12;
  // With -1, the first up or down key lands on choice 0 either way.
  s.lCursor = -1;
  s.lCount = built;
  s.bShown = 1;
  s.dwResult = 0;
  AdvMessagePost(c, 2, 0);
}

int CmdSelectBegin(AdvContext* c) {
  if (CancelSkip(c)) return 1;
  // Taken before the block is read, while scriptPoint - 12 still names this command, so resuming
  // from the save point builds the choices again.
  AdvSavePointTake(c, c->vm.scriptPoint - 12);
  AdvArgs args(c);
  AdvTextWindowShow(c, args.Int());
  int built = 0;
  // One pass more than there are slots: after 16 `select` calls the 17th call may only be
  // end_select. Hidden choices count towards the 16 as well.
  for (int calls = 0; calls < ADV_SELECT_ITEMS + 1; ++calls) {
    const uint32_t code = NextCall(c);
    if (code == kEndSelectCode) {
      OpenBlock(c, built);
      return 1;
    }
    if (code != kSelectCode) return BadBlock(c, u8"[%d]select命令の形式に誤りがあります。");
    if (calls == ADV_SELECT_ITEMS) break;
    if (!ReadChoice(c, &built)) return RefuseBlock(c);
  }
  return BadBlock(c, u8"[%d]select命令が多すぎます。");
}

// ---- end_select ----

void MoveCursor(AdvContext* c, uint32_t keys) {
  AdvSelectState& s = c->select;
  // Up (0x80) wins when both keys are down. The cursor stops at the ends and does not wrap: with 3
  // choices, down from 2 stays at 2. lCount must be above 0, or the index would become -1;
  // CmdEndSelect checks that first.
  s.lCursor = (keys & 0x80) ? std::max(s.lCursor - 1, 0) : std::min(s.lCursor + 1, s.lCount - 1);
  const KuvHandle button = s.hButtonSprites[s.lCursor];
  float x, y;
  int32_t w, h;
  SpritePos(button, &x, &y);
  CellSize(button, &w, &h);
  // Only the pointer is moved. The highlight follows when PointAtChoices next finds the pointer
  // over the button.
  KuvCursorSetPos(static_cast<int>(x) + w / 2, static_cast<int>(y) + h / 2);
}

// Choice I was clicked: the jump to its label.
void Choose(AdvContext* c, int i) {
  AdvSelectState& s = c->select;
  // The jump is set before RunProcessLabels pushes its calls, so a click or leave handler returns
  // to the chosen label and not to end_select.
  c->vm.scriptPoint = c->vm.labelBase + static_cast<uint32_t>(s.lLabels[i]);
  AdvSelectReleaseSprites(c);
  c->textWindow.bAdvance = 0;
  if (isAdvSkipIs() == 0) AdvButtonGuardSet(c, 100);
  AdvSelectTakeKeys(c, 0);
  // Drops the click or key that made the choice, so that later input checks do not take it as a
  // new one.
  KuvInputClear();
  AdvRlePack(c);  // the previous save point becomes this choice
  AdvMessagePost(c, 2, 1);
  KuvDebugPrintf(KUV_LOG_NOTICE, 0, "SELECT[%s]", s.szTexts[i]);
  AdvHistorySave(c);
}

// The pointer over the choices: the hovered one (+ 1), or the clicked one with 0x200.
uint32_t PointAtChoices(AdvContext* c) {
  AdvSelectState& s = c->select;
  const int mx = KuvInputGetMouseX(), my = KuvInputGetMouseY();
  // In release mode a choice is taken when the key goes up, otherwise when it goes down. Enter and
  // Space also need the pointer over a choice.
  const uint32_t choose = c->buttons.bReleaseMode ? KuvInputGetKeyPull() : KuvInputGetKeyPush();
  uint32_t result = 0;
  for (int i = 0; i < s.lCount && i < ADV_SELECT_ITEMS; ++i) {
    // A choice that cannot be selected is skipped whole, so it keeps the colours and row it was
    // built with.
    if (!(s.dwFlags[i] & 2)) continue;
    const int32_t row = s.bLock ? 0 : s.lRows[i];
    const KuvHandle button = s.hButtonSprites[i];
    if (!KuvSpriteHit(button, mx, my, 0)) {
      KuvSpriteSetColor(button, s.dwNormalColor);
      KuvSpriteSetColor(s.hTextSprites[i], s.dwNormalColor);
      KuvSpriteRectSetPos(button, 0, row);
      continue;
    }
    KuvSpriteSetColor(button, s.dwHoverColor);
    KuvSpriteSetColor(s.hTextSprites[i], s.dwHoverColor);
    // The hover picture is the row below the normal one; under select_lock these are rows 1 and 0.
    KuvSpriteRectSetPos(button, 0, row + 1);
    if (choose & kChooseKeys) {
      Choose(c, i);
      // Leaves the loop at once, because Choose has released the sprites the remaining passes
      // would touch. Choice 2 clicked gives 3 | 0x200 = 0x203.
      return static_cast<uint32_t>(i + 1) | 0x200;
    }
    result = static_cast<uint32_t>(i + 1);
  }
  return result;
}

// The process labels of a change: leave (pushed last, runs first), then hover or click.
void RunProcessLabels(AdvContext* c, uint32_t old_value, uint32_t new_value) {
  const AdvSelectState& s = c->select;
  // The click bit is tested first, as a clicked value is nonzero too and would otherwise run the
  // hover label.
  if ((new_value & 0x200) && s.lClickLabel) {
    CallLabel(c, s.lClickLabel);
  } else if (new_value && s.lHoverLabel) {
    CallLabel(c, s.lHoverLabel);
  }
  if (old_value && s.lLeaveLabel) CallLabel(c, s.lLeaveLabel);
}

int CmdEndSelect(AdvContext* c) {
  AdvSelectState& s = c->select;
  const uint32_t keys = KuvInputGetKeyPush();
  AdvSelectTakeKeys(c, 1);
  // A retry sets scriptPoint back onto this call, which is what makes the command wait. While the
  // block is hidden it keeps repeating without looking at input.
  const bool retried = AdvScriptRetry(c) != 0;
  c->vm.yield = 1;
  if (!s.bShown) return 1;
  if (s.lCount <= 0) {
    // Nothing can be chosen: the block ends rather than waiting for ever.
    static const AdvSjisText kLine(u8"[%d]意味のないend_select命令が呼び出されました。");
    // Undoes the retry, so the script moves on past end_select.
    if (retried) c->vm.scriptPoint += 12;
    KuvDebugPrintf(KUV_LOG_ERROR, 0, kLine.c_str(), static_cast<int>(c->vm.scriptPoint));
    AdvSelectTakeKeys(c, 0);
    return 1;
  }
  if (keys & 0x180) {
    MoveCursor(c, keys);
    return 1;
  }
  const uint32_t new_value = PointAtChoices(c);
  const uint32_t old_value = s.dwResult & 0xFFFF;
  // Handlers run on a change only. Hovering choice 0 and then clicking it goes from 1 to 0x201, so
  // leave and click both run; resting on it runs nothing.
  if (new_value != old_value) RunProcessLabels(c, old_value, new_value);
  // The last value moves to the upper half: 0x0001 followed by 0x0201 gives 0x00010201.
  s.dwResult = (s.dwResult << 16) | new_value;
  return 1;
}

// ---- the small commands ----

int CmdSelectInit(AdvContext* c) {
  AdvSelectState& s = c->select;
  AdvArgs args(c);
  s.lImage = args.Int();
  const uint32_t normal = static_cast<uint32_t>(args.Int());
  const uint32_t hover = static_cast<uint32_t>(args.Int());
  const uint32_t third = static_cast<uint32_t>(args.Int());
  // The script gives plain RGB; the top byte is set so that the colours are opaque. The log below
  // shows the values as passed.
  s.dwNormalColor = normal | 0xFF000000u;
  s.dwHoverColor = hover | 0xFF000000u;
  s.dwThirdColor = third | 0xFF000000u;
  char name[32];
  ChoiceImageName(c, name);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "select_init %s, %X, %X, %X", name, normal, hover, third);
  return 1;
}

// CmdSelectBegin consumes the `select` calls of a block itself, so this handler is reached only by
// one outside a block.
int CmdSelect(AdvContext* c) {
  static const AdvSjisText kLine(u8"[%d]意味のないselect命令が呼び出されました。");
  KuvDebugPrintf(KUV_LOG_ERROR, 0, kLine.c_str(), static_cast<int>(c->vm.scriptPoint));
  return 0;
}

int CmdSelectClear(AdvContext* c) {
  AdvSelectReleaseSprites(c);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "select_clear");
  return 1;
}

int CmdSelectSetOffset(AdvContext* c) {
  AdvArgs args(c);
  const int32_t n = args.Int(), row = args.Int();
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "select_set_offset %d, %d", n, row);
  // Rows go in sets of three, so set 2 starts at row 6 and its hover picture is row 7. Building a
  // choice in this slot later overwrites the value.
  if (n >= 0 && n < ADV_SELECT_ITEMS) c->select.lRows[n] = adv::WrapMul(row, 3);
  return 1;
}

int CmdSelectSetProcess(AdvContext* c) {
  AdvArgs args(c);
  AdvSelectState& s = c->select;
  // The arguments come as hover, leave, click, which is not the order of the fields. A label of 0
  // means no handler.
  s.lHoverLabel = static_cast<int32_t>(args.Label());
  s.lLeaveLabel = static_cast<int32_t>(args.Label());
  s.lClickLabel = static_cast<int32_t>(args.Label());
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "select_set_process %d, %d, %d", s.lHoverLabel, s.lLeaveLabel, s.lClickLabel);
  return 1;
}

int CmdSelectLock(AdvContext* c) {
  AdvArgs args(c);
  c->select.bLock = args.Int();
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "select_lock %d", c->select.bLock);
  return 1;
}

int CmdGetSelectOnKey(AdvContext* c) {
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "[%d]get_select_on_key", static_cast<int>(c->vm.scriptPoint));
  // No hover is stored as 0 and so returns -1. The mask drops the click bit: 0x203 returns 2.
  AdvSetResult(c, static_cast<int32_t>(c->select.dwResult & 0xFF) - 1);
  return 1;
}

int CmdGetSelectPullKey(AdvContext* c) {
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "[%d]get_select_pull_key", static_cast<int>(c->vm.scriptPoint));
  // Reads the previous value in the upper half: 0x00020000 returns 1, the choice the pointer has
  // just left.
  AdvSetResult(c, static_cast<int32_t>((c->select.dwResult >> 16) & 0xFF) - 1);
  return 1;
}

int CmdGetSelectPushKey(AdvContext* c) {
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "[%d]get_select_push_key", static_cast<int>(c->vm.scriptPoint));
  const uint32_t r = c->select.dwResult;
  AdvSetResult(c, (r & 0x200) ? static_cast<int32_t>(r & 0xFF) - 1 : -1);
  return 1;
}

// The codes of select and end_select must match kSelectCode and kEndSelectCode, by which
// CmdSelectBegin recognises them inside a block.
const AdvCommandEntry kCommands[] = {
    {0x060000, "select_init", CmdSelectInit},
    {0x060001, "select_begin", CmdSelectBegin},
    {0x060002, "select", CmdSelect},
    {0x060003, "end_select", CmdEndSelect},
    {0x060004, "select_clear", CmdSelectClear},
    {0x060005, "select_set_offset", CmdSelectSetOffset},
    {0x060006, "select_set_process", CmdSelectSetProcess},
    {0x060007, "select_lock", CmdSelectLock},
    {0x060008, "get_select_on_key", CmdGetSelectOnKey},
    {0x060009, "get_select_pull_key", CmdGetSelectPullKey},
    {0x06000a, "get_select_push_key", CmdGetSelectPushKey},
};
const AdvCommandRegistration kRegistration(kCommands);

}  // namespace
