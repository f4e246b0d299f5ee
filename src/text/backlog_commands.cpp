// Group 0x0e, the backlog: its layout and options, the page, entry queries, and the face and jump
// buttons with their sounds.
#include <algorithm>
#include <cstring>

#include "core/context.h"
#include "core/sjis_text.h"
#include "graphics/sprite_load.h"
#include "platform/log.h"
#include "platform/sound.h"
#include "script/command.h"
#include "script/operands.h"
#include "script/value_stack.h"
#include "sound/sound_load.h"
#include "text/backlog_page.h"
#include "text/history.h"
#include "util/sjis.h"

namespace {

// Stores what scripts configure about the backlog in context->history and context->backlogOptions,
// and hands its numbers and entry texts back through AdvSetResult and string variables. Building,
// updating and closing the page is left to the AdvHistoryPage functions. Positions, label numbers
// and image names are only recorded here, and a page already on screen keeps its look until it is
// built again. Scripts therefore set them before history_begin, or before a history_set_top that
// changes the top entry. The table at the end binds the handlers to their command numbers.
constexpr uint32_t kStringVariableBit = 0x10000000;
constexpr int32_t kSeType = 5;
constexpr uint32_t kOpaque = 0xFF000000;

// Entry N, or null outside 0..127.
const AdvHistoryEntry* Entry(AdvContext* context, int32_t n) {
  // Checks the array bound, not lCount: a slot beyond the recorded entries still gives a pointer
  // to whatever that slot holds.
  return n >= 0 && n < ADV_HISTORY_ENTRIES ? &context->history.entries[n] : nullptr;
}

// Copies the full 32 bytes and then overwrites the last one, which cuts a name filling the whole
// field to 31 characters.
void CopyName(char (&destination)[32], const AdvFileName& name) {
  std::memcpy(destination, name.name, sizeof destination);
  destination[sizeof destination - 1] = 0;
}

// A sound file of File.dat record or operand VALUE as an SE-type sound; 0 for none.
KuvHandle LoadSound(AdvContext* context, uint32_t value, bool mark) {
  // Both "no sound" values leave before the name lookup, which would otherwise treat them as file
  // numbers.
  if (value == 0 || value == kAdvNoOperand) return 0;
  char name[32] = {};
  AdvGetFileName(context, name, value, mark);
  return name[0] ? AdvSoundLoad(context, name, kSeType, 1.0f, nullptr) : 0;
}

// Takes the handle by reference and zeroes it, which makes a second call on the same handle do
// nothing.
void ReleaseSound(uint32_t& sound) {
  if (!sound) return;
  KuvSoundStop(sound);
  KuvSoundRelease(sound);
  sound = 0;
}

// Resets the layout, the entries and the mark. The page rectangle becomes the whole screen, so
// history_set_rect has to come after this command to have an effect.
int CmdHistoryInit(AdvContext* context) {
  AdvArgs args(context);
  AdvHistory& h = context->history;
  h.lNameX = args.Int();
  h.lNameY = args.Int();
  h.lTextX = args.Int();
  h.lTextY = args.Int();
  h.lMarkX = args.Int();
  h.lMarkY = args.Int();
  h.lLineSpacing = args.Int();
  // The top byte is forced to 0xFF whatever the script passes: 0x00FFCC00 is stored as 0xFFFFCC00.
  h.dwTextColor = static_cast<uint32_t>(args.Int()) | kOpaque;
  h.dwHoverColor = static_cast<uint32_t>(args.Int()) | kOpaque;
  h.lPageLeft = h.lPageTop = 0;
  AdvScreenSize(&h.lPageRight, &h.lPageBottom);
  std::memset(h.entries, 0, sizeof h.entries);
  h.bMark = 0;
  std::memset(h.szMarkImage, 0, sizeof h.szMarkImage);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "history_init %d, %d, %d, %d, %d, %d, %d, 0x%x, 0x%x", h.lNameX, h.lNameY,
                 h.lTextX, h.lTextY, h.lMarkX, h.lMarkY, h.lLineSpacing, h.dwTextColor, h.dwHoverColor);
  return 1;
}

// Opening also measures the entries, which fills the values read by history_get_height and
// history_get_top_max, and shows the page from entry 0.
int CmdHistoryBegin(AdvContext* context) {
  AdvHistoryPageOpen(context);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "history_begin");
  return 1;
}

int CmdHistoryEnd(AdvContext* context) {
  AdvHistoryPageClose(context);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "history_end");
  return 1;
}

int CmdHistoryGetCount(AdvContext* context) {
  AdvSetResult(context, context->history.lCount);
  return 1;
}

// An unchanged top is skipped because a build releases and reloads the sprites of the whole page.
// Layout changes made while the page is open thus need a different top, or a new history_begin, to
// show.
int CmdHistorySetTop(AdvContext* context) {
  const int32_t top = AdvArgs(context).Int();
  if (top != context->history.lTop) AdvHistoryPageBuild(context, top);
  return 1;
}

// The height is worked out when the page opens; scrolling with history_set_top does not change it.
int CmdHistoryGetHeight(AdvContext* context) {
  AdvSetResult(context, context->history.lHeight);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "[%d] history_get_height", context->history.lHeight);
  return 1;
}

int CmdHistoryUpdate(AdvContext* context) {
  AdvHistoryPageUpdate(context);
  return 1;
}

int CmdHistoryGetTop(AdvContext* context) {
  AdvSetResult(context, context->history.lTop);
  return 1;
}

// The limit comes from AdvHistoryPageOpen and is 0 when all entries fit on one page.
int CmdHistoryGetTopMax(AdvContext* context) {
  AdvSetResult(context, context->history.lTopLimit);
  return 1;
}

// Counts the entries placed on the current page, not lines of text.
int CmdHistoryGetLines(AdvContext* context) {
  AdvSetResult(context, context->history.lLines);
  return 1;
}

// The page is filled from lPageBottom upward and stops at lPageTop. lPageLeft shifts the elements
// only when the text layout has its rubyFlag set.
int CmdHistorySetRect(AdvContext* context) {
  AdvArgs args(context);
  AdvHistory& h = context->history;
  h.lPageLeft = args.Int();
  h.lPageTop = args.Int();
  h.lPageRight = args.Int();
  h.lPageBottom = args.Int();
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "history_set_rect %d, %d, %d, %d", h.lPageLeft, h.lPageTop, h.lPageRight,
                 h.lPageBottom);
  return 1;
}

int CmdHistoryClear(AdvContext* context) {
  AdvHistoryReset(context);
  context->savePosition[1] = context->savePosition[2] = 0;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "history_clear");
  return 1;
}

// Switches the mark on and names its image. The page puts it beside entries that have both a voice
// and a speaker.
int CmdHistorySet(AdvContext* context) {
  const AdvFileName file = AdvArgs(context).FileName(true);
  AdvHistory& h = context->history;
  h.bMark = 1;
  CopyName(h.szMarkImage, file);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "history_set %s", h.szMarkImage);
  return 1;
}

// Sets both flags to the same value. The page builder tests bFaceButtons, and
// history_face_btn_enable later changes only bFaceFlagForNew.
int CmdHistoryFaceBtnSet(AdvContext* context) {
  AdvArgs args(context);
  const int32_t on = args.Int() ? 1 : 0;
  AdvHistory& h = context->history;
  h.lFaceX = args.Int();
  h.lFaceY = args.Int();
  context->backlogOptions.bFaceButtons = on;
  context->backlogOptions.bFaceFlagForNew = on;
  return 1;
}

int CmdHistoryFaceBtnEnable(AdvContext* context) {
  AdvBacklogOptions& options = context->backlogOptions;
  // A nonzero operand copies bFaceButtons instead of storing 1, so this command cannot switch the
  // flag on while face buttons are off.
  options.bFaceFlagForNew = AdvArgs(context).Int() ? options.bFaceButtons : 0;
  return 1;
}

// Picks the button group for the faces and loads three sounds: two from the group's own sound ids
// and one from the operand. With face buttons off only the group is stored, and the click label
// stays 0.
int CmdHistoryBtnSetSound(AdvContext* context) {
  AdvArgs args(context);
  const int32_t group = args.Int();
  const uint32_t sound = static_cast<uint32_t>(args.Int());
  const int32_t label = args.Int();
  AdvHistory& h = context->history;
  h.lFaceGroup = group;
  h.lFaceLabel = 0;
  if (!context->backlogOptions.bFaceButtons) return 1;
  // The old sounds go before new handles overwrite the slots. This also leaves slots 0 and 1 empty
  // when the group number is out of range.
  for (uint32_t& s : h.hSounds) ReleaseSound(s);
  if (group >= 0 && group < ADV_BUTTON_GROUPS) {
    const AdvButtonGroup& g = context->buttons.groups[group];
    for (int i = 0; i < 2; ++i) h.hSounds[i] = LoadSound(context, static_cast<uint32_t>(g.lSoundIds[i]), false);
  }
  h.hSounds[2] = LoadSound(context, sound, true);
  h.lFaceLabel = label;
  return 1;
}

// Follows the condition of history_btn_set_sound, which loads sounds only while bFaceButtons is
// set.
int CmdHistoryBtnReleaseSound(AdvContext* context) {
  if (context->backlogOptions.bFaceButtons)
    for (uint32_t& s : context->history.hSounds) ReleaseSound(s);
  return 1;
}

// Replaces the click label given to history_btn_set_sound without touching the sounds. Buttons
// already on the page keep the label they were created with.
int CmdHistorySetFaceCall(AdvContext* context) {
  context->history.lFaceLabel = AdvArgs(context).Int();
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "history_set_face_call %d", context->history.lFaceLabel);
  return 1;
}

int CmdHistorySetFaceSound(AdvContext* context) {
  const uint32_t file = static_cast<uint32_t>(AdvArgs(context).Int());
  // File 0 keeps the current sound; dropping it is the job of history_set_face_sound_release.
  if (file == 0) return 1;
  char name[32] = {};
  AdvGetFileName(context, name, file, true);
  if (name[0]) {
    ReleaseSound(context->history.hFaceSound);  // a second load replaces the first
    context->history.hFaceSound = AdvSoundLoad(context, name, kSeType, 1.0f, nullptr);
  }
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "history_set_face_sound %s", name);
  return 1;
}

int CmdHistorySetFaceSoundRelease(AdvContext* context) {
  ReleaseSound(context->history.hFaceSound);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "history_set_face_sound_release");
  return 1;
}

// Copies at most 383 bytes of TEXT into string variable OPERAND.
void CopyToVariable(AdvContext* context, uint32_t operand, const char* text, size_t size) {
  // One byte is kept back for the terminator: a 32-byte field gives a limit of 31, and the
  // 384-byte text field gives 383.
  const size_t limit = std::min<size_t>(size, sizeof AdvHistoryEntry::szText) - 1;
  // Removing the type bit leaves the variable's number: operand 0x10000005 names string variable
  // 5.
  AdvSjisCopyCut(AdvGetVarString(context, operand & ~kStringVariableBit), ADV_STRING_VARIABLE_SIZE, text, limit);
}

// Writes name, voice and text of entry N to three string variables and returns the entry's script
// point. An operand that is no string variable makes the handler return 0, while an entry number
// out of range is an ordinary result of 0 that leaves the variables alone.
int CmdHistoryGetText(AdvContext* context) {
  AdvArgs args(context);
  const int32_t n = args.Int();
  const uint32_t name = static_cast<uint32_t>(args.Int());
  const uint32_t voice = static_cast<uint32_t>(args.Int());
  const uint32_t text = static_cast<uint32_t>(args.Int());
  // All three operands are checked before anything is written, so a wrong one never leaves some of
  // the variables changed.
  if (!(name & kStringVariableBit) || !(voice & kStringVariableBit) || !(text & kStringVariableBit)) {
    static const AdvSjisText kNotString(u8"history_get_text : string型以外の型を指定しました。");
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "%s", kNotString.c_str());
    AdvSetResult(context, 0);
    return 0;
  }
  const AdvHistoryEntry* e = Entry(context, n);
  if (!e) {
    AdvSetResult(context, 0);
    return 1;
  }
  CopyToVariable(context, name, e->szName, sizeof e->szName);
  CopyToVariable(context, voice, e->szVoice, sizeof e->szVoice);
  CopyToVariable(context, text, e->szText, sizeof e->szText);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "history_get_text %s %s %s", AdvGetVarString(context, name & ~kStringVariableBit),
                 AdvGetVarString(context, voice & ~kStringVariableBit),
                 AdvGetVarString(context, text & ~kStringVariableBit));
  AdvSetResult(context, e->lScriptPoint);
  return 1;
}

int CmdHistoryGetId(AdvContext* context) {
  const AdvHistoryEntry* e = Entry(context, AdvArgs(context).Int());
  // The value -1 also marks an entry without an id, and the page builder gives such an entry no
  // jump button.
  AdvSetResult(context, e ? e->lHistoryId : -1);
  return 1;
}

// Needs history_jump_btn_mode to have switched jump buttons on first; otherwise it only zeroes the
// group and labels. The click and hover operands are kept as label numbers, which
// AdvHistoryButtonCreate turns into script offsets.
int CmdHistoryJumpBtnSet(AdvContext* context) {
  AdvArgs args(context);
  const int32_t group = args.Int();
  const uint32_t image = static_cast<uint32_t>(args.Int());
  const int32_t click = args.Int();
  const int32_t on = args.Int();
  const uint32_t after = args.Label();
  AdvHistory& h = context->history;
  h.lJumpGroup = h.lJumpClickLabel = h.lJumpOnLabel = h.lAfterJumpLabel = 0;
  if (!context->backlogOptions.bJumpButtons) return 1;
  h.lJumpGroup = group;
  AdvGetFileName(context, h.szJumpImage, image, true);
  h.szJumpImage[sizeof h.szJumpImage - 1] = 0;
  h.lJumpClickLabel = click;
  h.lJumpOnLabel = on;
  h.lAfterJumpLabel = static_cast<int32_t>(after);
  return 1;
}

// The image name and lAfterJumpLabel keep their values.
int CmdHistoryJumpBtnClear(AdvContext* context) {
  AdvHistory& h = context->history;
  if (context->backlogOptions.bJumpButtons) h.lJumpGroup = h.lJumpClickLabel = h.lJumpOnLabel = 0;
  return 1;
}

int CmdHistoryJumpBtnMode(AdvContext* context) {
  AdvArgs args(context);
  context->backlogOptions.bJumpButtons = args.Int() ? 1 : 0;
  context->history.lJumpX = args.Int();
  context->history.lJumpY = args.Int();
  return 1;
}

// The image name and offsets are stored even when the flag is 0; the page builder looks at the
// flag.
int CmdHistorySetExtraImage(AdvContext* context) {
  AdvArgs args(context);
  AdvHistory& h = context->history;
  context->backlogOptions.bExtraImages = args.Int() ? 1 : 0;
  CopyName(h.szExtraImage, args.FileName(true));
  h.lExtraX = args.Int();
  h.lExtraY = args.Int();
  return 1;
}

// The upper part of the number is the group 0x0e, and the low 16 bits number the commands from 0
// to 0x19 without gaps.
const AdvCommandEntry kCommands[] = {
    {0x0e0000, "history_init", CmdHistoryInit},
    {0x0e0001, "history_begin", CmdHistoryBegin},
    {0x0e0002, "history_end", CmdHistoryEnd},
    {0x0e0003, "history_get_count", CmdHistoryGetCount},
    {0x0e0004, "history_set_top", CmdHistorySetTop},
    {0x0e0005, "history_get_height", CmdHistoryGetHeight},
    {0x0e0006, "history_update", CmdHistoryUpdate},
    {0x0e0007, "history_get_top", CmdHistoryGetTop},
    {0x0e0008, "history_get_top_max", CmdHistoryGetTopMax},
    {0x0e0009, "history_get_lines", CmdHistoryGetLines},
    {0x0e000a, "history_set_rect", CmdHistorySetRect},
    {0x0e000b, "history_clear", CmdHistoryClear},
    {0x0e000c, "history_set", CmdHistorySet},
    {0x0e000d, "history_face_btn_set", CmdHistoryFaceBtnSet},
    {0x0e000e, "history_face_btn_enable", CmdHistoryFaceBtnEnable},
    {0x0e000f, "history_btn_set_sound", CmdHistoryBtnSetSound},
    {0x0e0010, "history_btn_release_sound", CmdHistoryBtnReleaseSound},
    {0x0e0011, "history_set_face_call", CmdHistorySetFaceCall},
    {0x0e0012, "history_set_face_sound", CmdHistorySetFaceSound},
    {0x0e0013, "history_set_face_sound_release", CmdHistorySetFaceSoundRelease},
    {0x0e0014, "history_get_text", CmdHistoryGetText},
    {0x0e0015, "history_get_id", CmdHistoryGetId},
    {0x0e0016, "history_jump_btn_set", CmdHistoryJumpBtnSet},
    {0x0e0017, "history_jump_btn_clear", CmdHistoryJumpBtnClear},
    {0x0e0018, "history_jump_btn_mode", CmdHistoryJumpBtnMode},
    {0x0e0019, "history_set_extra_image", CmdHistorySetExtraImage},
};
// Constructing this object during static initialization registers the table. It has to stay below
// kCommands, which it refers to.
const AdvCommandRegistration kRegistration(kCommands);

}  // namespace
