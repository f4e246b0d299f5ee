// The state commands of group 0x02 around the message: speeds, voice replay and voice cut,
// read marks, the window's text, the click-through switch and the read colours.
#include <algorithm>
#include <cstring>

#include "core/context.h"
#include "core/sjis_text.h"
#include "core/task_data.h"
#include "graphics/image.h"
#include "platform/log.h"
#include "platform/sprite.h"
#include "script/command.h"
#include "script/operands.h"
#include "script/value_stack.h"
#include "text/message_kinds.h"
#include "text/text_peers.h"
#include "text/window_parts.h"
#include "util/sjis.h"

namespace {

// Marks an operand as a string variable; the remaining bits are the variable's number.
constexpr uint32_t kStringVariableBit = 0x10000000;

// Returns a reference into the shared task data, so a write here is what the message cycle reads
// next. The task data must exist when a command runs.
AdvSystemData& System() { return AdvTaskDataGet()->system; }

// Takes the first four bytes of the text as a number in the machine's byte order, without parsing
// digits. On a little-endian machine "ABCD" gives 0x44434241. The memcpy avoids an unaligned or
// wrongly typed read.
uint32_t TextNumber(AdvContext* context, uint32_t operand) {
  char buffer[4 + 16];
  AdvGetText(context, buffer, operand, sizeof buffer);
  uint32_t n = 0;
  std::memcpy(&n, buffer, 4);
  return n;
}

int CmdTextSetTime(AdvContext* context) {
  AdvArgs args(context);
  const uint32_t speed = static_cast<uint32_t>(args.Int());
  // The comparison is unsigned, so a negative speed becomes huge and ends at the maximum: 250 and
  // -1 both store 100. Speed 0 together with a message lTime of 0 makes AdvTextRevealUpdate show
  // the text at once.
  System().lTextSpeed = static_cast<int32_t>(std::min<uint32_t>(speed, 100));
  return 1;
}

int CmdTextGetTime(AdvContext* context) {
  AdvSetResult(context, System().lTextSpeed);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "text_get_time [%d]", System().lTextSpeed);
  return 1;
}

// Replays the voice named in the window. That name is kept apart from the channels, so it survives
// their release.
int CmdTextVoicePlay(AdvContext* context) {
  AdvArgs args(context);
  const int32_t loop = args.Int();
  if (!AdvTextWindowReady(context, "text_voice_play")) return 0;
  const AdvTextWindow& w = context->textWindow;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "text_voice_play %d : %s", loop, w.szVoice);
  AdvVoiceCallEnd(context);
  // Must come before the play call, because it releases and zeroes the eight channels, including
  // channel 0 used next.
  AdvTextVoicesRelease(context);
  AdvVoicePlayFile(context, 0, w.szVoice, loop ? 1 : 0, 0, 0);
  return 1;
}

// Leaves a request for AdvTextUpdate, which turns it into the request bit on its next pass. It
// stays set until a click wait starts or AdvTextWindowAdvanceClear runs.
int CmdTextAdvance(AdvContext* context) {
  context->textWindow.bAdvance = 1;
  return 1;
}

int CmdEnableVoiceCut(AdvContext* context) {
  AdvArgs args(context);
  const int32_t on = args.Int();
  // Stored unnormalised and handed back unchanged by is_voice_cut. AdvTextEnd tests it for nonzero
  // and then releases the voices, except for messages of KIND_W and KIND_N.
  context->sound.config.bVoiceCut = on;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "enable_voice_cut %d", on);
  return 1;
}

int CmdIsVoiceCut(AdvContext* context) {
  AdvSetResult(context, context->sound.config.bVoiceCut);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "[%d]is_voice_cut", context->sound.config.bVoiceCut);
  return 1;
}

// Copies into a string variable, cut to its 2047 bytes.
void CopyToVariable(AdvContext* context, uint32_t operand, const char* text, size_t capacity) {
  // The type bit is removed to get the variable's number; CAPACITY is the size of the source
  // field, not of the variable.
  AdvSjisCopyCut(AdvGetVarString(context, operand & ~kStringVariableBit), ADV_STRING_VARIABLE_SIZE, text, capacity);
}

int CmdGetText(AdvContext* context) {
  AdvArgs args(context);
  const uint32_t name = static_cast<uint32_t>(args.Int());
  const uint32_t voice = static_cast<uint32_t>(args.Int());
  const uint32_t text = static_cast<uint32_t>(args.Int());
  // The three operands are checked before the first copy, so a wrong type leaves the variables
  // untouched and gives result 0.
  if (!(name & kStringVariableBit) || !(voice & kStringVariableBit) || !(text & kStringVariableBit)) {
    // Static, so the converted message is built once, on the first error.
    static const AdvSjisText kNotString(u8"Get Tex : string型以外の型を指定しました。");
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "%s", kNotString.c_str());
    AdvSetResult(context, 0);
    return 0;
  }
  const AdvTextWindow& w = context->textWindow;
  CopyToVariable(context, name, w.szName, sizeof w.szName);
  CopyToVariable(context, voice, w.szVoice, sizeof w.szVoice);
  CopyToVariable(context, text, w.szText, sizeof w.szText);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "Get Text %s %s %s", w.szName, w.szVoice, w.szText);
  AdvSetResult(context, 1);
  return 1;
}

int CmdTextSetVoiceThread(AdvContext* context) {
  AdvArgs args(context);
  const int32_t on = args.Int();
  // The previous mode is returned before the new one is stored, so a script can put it back later.
  AdvSetResult(context, AdvTextVoiceThreadMode());
  AdvTextVoiceThreadMode() = on;
  return 1;
}

int CmdTextIsRead(AdvContext* context) {
  AdvArgs args(context);
  // The key is built by TextNumber here and in text_set_read; both must derive it the same way or
  // marks would not be found again.
  const uint32_t n = TextNumber(context, static_cast<uint32_t>(args.Int()));
  AdvSetResult(context, AdvReadFlagTest(AdvTaskDataGet()->tables, n));
  return 1;
}

int CmdTextSetRead(AdvContext* context) {
  AdvArgs args(context);
  const uint32_t n = TextNumber(context, static_cast<uint32_t>(args.Int()));
  AdvReadFlagSet(AdvTaskDataGet()->tables, n);
  return 1;
}

// Gives back the old flag and stores the new one. While the flag is nonzero, AdvTextUpdate lets
// skip mode pass over the current message.
int CmdTextSetCurrentRead(AdvContext* context) {
  AdvArgs args(context);
  const int32_t flag = args.Int();
  AdvSetResult(context, context->textWindow.bCurrentRead);
  context->textWindow.bCurrentRead = flag;
  return 1;
}

// Empties the stored text and the save text. Name, voice, pictures and state stay, so a message on
// screen goes on and get_text then yields an empty text.
int CmdTextClearBuffer(AdvContext* context) {
  std::memset(context->textWindow.szText, 0, sizeof context->textWindow.szText);
  std::memset(context->saveBuffer.szSaveText, 0, sizeof context->saveBuffer.szSaveText);
  return 1;
}

int CmdTextSetClickThrough(AdvContext* context) {
  AdvArgs args(context);
  // Any nonzero argument becomes 1, which is the value text_get_click_through reports.
  AdvTextClickThrough() = args.Int() ? 1 : 0;
  return 1;
}

int CmdTextGetClickThrough(AdvContext* context) {
  AdvSetResult(context, AdvTextClickThrough());
  return 1;
}

int CmdTextGetFlags(AdvContext* context) {
  // The raw state word; it is 0 once AdvTextEnd or text_wait_clear has run.
  AdvSetResult(context, static_cast<int32_t>(context->textWindow.dwState));
  return 1;
}

// Drops the wait without the steps of a normal end: voices keep playing, and the script point,
// click latch and reserved actions are not touched. The icon is hidden unless it is number 1, as
// in AdvTextEnd.
int CmdTextWaitClear(AdvContext* context) {
  AdvTextWindow& w = context->textWindow;
  const AdvTextIcon& icon = w.icons[std::clamp(w.lIcon, 0, ADV_TEXT_ICONS - 1)];
  if (w.lIcon != 1 && icon.lpImage && icon.lpImage->hSprite) KuvSpriteViewCtrl(icon.lpImage->hSprite, 0);
  w.dwState = 0;
  return 1;
}

int CmdTextSetReadColor(AdvContext* context) {
  AdvArgs args(context);
  const int32_t on = args.Int();
  // The two declarators are evaluated left to right, which keeps the argument order text, then
  // edge.
  const uint32_t text = static_cast<uint32_t>(args.Int()), edge = static_cast<uint32_t>(args.Int());
  AdvTextWindowSettings& s = AdvTextWindowSettingsGet();
  // AdvTextVnPageAppend uses these colours to redraw the earlier text of the page.
  s.bReadColours = on ? 1 : 0;
  s.dwReadColour = text;
  s.dwReadEdgeColour = edge;
  return 1;
}

// Ties a command id to its script name and handler. Ids belong to scripts, so changing one changes
// what existing scripts call.
const AdvCommandEntry kCommands[] = {
    {0x020009, "text_set_time", CmdTextSetTime},
    {0x02000a, "text_get_time", CmdTextGetTime},
    {0x02000c, "text_voice_play", CmdTextVoicePlay},
    {0x02000d, "text_advance", CmdTextAdvance},
    {0x020017, "enable_voice_cut", CmdEnableVoiceCut},
    {0x020018, "is_voice_cut", CmdIsVoiceCut},
    {0x020023, "get_text", CmdGetText},
    {0x020030, "text_set_voice_thread", CmdTextSetVoiceThread},
    {0x020035, "text_is_read", CmdTextIsRead},
    {0x020036, "text_set_read", CmdTextSetRead},
    {0x020038, "text_set_current_read", CmdTextSetCurrentRead},
    {0x020039, "text_clear_buffer", CmdTextClearBuffer},
    {0x02003a, "text_set_click_through", CmdTextSetClickThrough},
    {0x02003b, "text_get_click_through", CmdTextGetClickThrough},
    {0x020040, "text_get_flags", CmdTextGetFlags},
    {0x020041, "text_wait_clear", CmdTextWaitClear},
    {0x020042, "text_set_read_color", CmdTextSetReadColor},
};
// Constructed during static initialisation with the table above, so no other code here has to call
// the handlers.
const AdvCommandRegistration kRegistration(kCommands);

}  // namespace
