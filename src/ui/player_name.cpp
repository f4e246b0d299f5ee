// Player name input (group 0x12). The field is created, moved and closed by jobs on the
// platform's window thread; the check, the reset and the stored name run on the frame thread.
#include "ui/player_name.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "core/context.h"
#include "core/sjis_text.h"
#include "os/message_box.h"
#include "os/text.h"
#include "platform/font.h"
#include "platform/log.h"
#include "platform/memory.h"
#include "platform/task.h"
#include "platform/text_input.h"
#include "platform/thread.h"
#include "platform/window.h"
#include "script/command.h"
#include "script/operands.h"
#include "script/script_tables.h"
#include "script/value_stack.h"
#include "util/int32.h"
#include "util/sjis.h"

namespace {

// The 260 bytes include the closing NUL. Sixteen characters of two bytes each fill exactly
// ADV_PLAYER_NAME_SIZE.
enum { kTextBytes = 260, kFullWidthSpace = 0x8140, kMaxCharacters = 16 };

// The length is bounded because a full name has no NUL. The result points into the state, so it
// changes when szName does.
std::string_view StoredName(const AdvPlayerNameState& s) {
  return {s.szName, strnlen(s.szName, sizeof s.szName)};
}

// The text operand VALUE, at most 259 bytes.
std::string TextOf(AdvContext* c, uint32_t value) {
  // The text is taken from offset 4 of the buffer, which is why the buffer is 4 bytes larger than
  // the text limit.
  char buffer[4 + kTextBytes];
  AdvGetText(c, buffer, value, sizeof buffer);
  return buffer + 4;
}

// The window's text, at most 259 bytes.
std::string FieldText(const AdvNameWindow& w) {
  char buffer[kTextBytes];
  KuvTextFieldGetText(w.hField, buffer, sizeof buffer);
  return buffer;
}

void SetFieldText(const AdvNameWindow& w, std::string_view text) {
  // The copy supplies the closing NUL that a view of a 32-byte name lacks.
  KuvTextFieldSetText(w.hField, std::string(text).c_str());
}

void BufferOverBox(const char* title) {
  static const AdvSjisText kText(u8"バッファオーバー");
  adv::os::message_box(kText.c_str(), title, adv::os::MB_TOPMOST | adv::os::MB_ICONWARNING);
}

// Stores TEXT as the name: at most 32 bytes, never half a character, zero-padded.
void StoreName(AdvPlayerNameState& s, std::string_view text) {
  const size_t n = AdvSjisCutLength(text.data(), text.size(), sizeof s.szName);
  // TEXT must not be a view of szName itself, since this clears it before the copy.
  std::memset(s.szName, 0, sizeof s.szName);
  std::memcpy(s.szName, text.data(), n);
  s.lNameLength = static_cast<int32_t>(n);
}

// Layout: the requested values scaled to the platform window; false when its size and mode are
// the ones of the last layout.
bool Layout(AdvNameWindow& w) {
  int width = 0, height = 0;
  KuvGetWindowSize(&width, &height);
  const int mode = KuvCheckWindowMode();
  // Leaving here keeps placed as it was, so a caller with a fresh record has to fill it itself.
  if (width == w.lLayoutWidth && height == w.lLayoutHeight && mode == w.lLayoutMode) return false;
  w.lLayoutWidth = width;
  w.lLayoutHeight = height;
  w.lLayoutMode = mode;
  KuvInitParams params{};
  KuvGetSystemParameters(&params);
  // With a render width of 1280 and a window 1920 wide, sx is 1.5 and a requested x of 100 becomes
  // 150. A render size of 0 gives a factor of 1 in place of a division by zero.
  const float sx = params.render_width > 0 ? static_cast<float>(width) / static_cast<float>(params.render_width) : 1.0f;
  const float sy = params.render_height > 0 ? static_cast<float>(height) / static_cast<float>(params.render_height) : 1.0f;
  int wx = 0, wy = 0;
  // In a nonzero mode the window's position is added to x and y: with wx at 200, the x of 150
  // becomes 350. Width, height and font height are only scaled, the font height by the horizontal
  // factor.
  if (mode) KuvWindowGetPos(&wx, &wy);
  // Any script value times any window ratio: held inside the 32-bit range.
  w.placed[0] = adv::WrapAdd(adv::TruncToInt32(static_cast<float>(w.requested[0]) * sx), wx);
  w.placed[1] = adv::WrapAdd(adv::TruncToInt32(static_cast<float>(w.requested[1]) * sy), wy);
  w.placed[2] = adv::TruncToInt32(static_cast<float>(w.requested[2]) * sx);
  w.placed[3] = adv::TruncToInt32(static_cast<float>(w.requested[3]) * sy);
  w.placed[4] = adv::TruncToInt32(static_cast<float>(w.requested[4]) * sx);
  return true;
}

void CreateJob(void* arg) {
  auto* w = static_cast<AdvNameWindow*>(arg);
  // placed must be final before this job runs. On failure hField stays 0 and the record remains
  // until the window is ended or destroyed.
  w->hField = KuvTextFieldCreate(w->placed[0], w->placed[1], w->placed[2], w->placed[3], w->placed[4], KuvFontGetType());
  if (!w->hField) {
    static const AdvSjisText kFailed(u8"名前変更に失敗");
    static const AdvSjisText kTitle(u8"エラー");
    adv::os::message_box(kFailed.c_str(), kTitle.c_str(), adv::os::MB_TOPMOST | adv::os::MB_ICONWARNING);
  }
}

void MoveJob(void* arg) {
  auto* w = static_cast<AdvNameWindow*>(arg);
  KuvTextFieldMove(w->hField, w->placed[0], w->placed[1], w->placed[2], w->placed[3], w->placed[4]);
}

void DestroyJob(void* arg) {
  auto* state = static_cast<AdvPlayerNameState*>(arg);
  // The job gets the state and not the window, so that it can clear lpWindow; running it again
  // then does nothing. The field goes before its record, which holds the handle.
  if (!state->lpWindow) return;
  KuvTextFieldRelease(state->lpWindow->hField);
  KuvMemoryFree(state->lpWindow);
  state->lpWindow = nullptr;
}

// A name is only full-width characters, and not only full-width spaces.
bool ValidName(std::string_view text) {
  if (text.empty()) return false;
  bool only_spaces = true;
  // Each step takes one two-byte character. The bytes 82 A0 pass, 81 40 alone is only a space and
  // fails, and a single-byte letter or a lead byte without its partner fails at once.
  for (size_t i = 0; i < text.size(); i += 2) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (!adv::os::is_sjis_lead(lead) || i + 1 >= text.size()) return false;
    const int code = lead << 8 | static_cast<unsigned char>(text[i + 1]);
    if (code != kFullWidthSpace) only_spaces = false;
  }
  return !only_spaces;
}

int SetBegin(AdvContext* c) {
  AdvArgs args(c);
  const auto text_operand = static_cast<uint32_t>(args.Int());
  const int32_t characters = args.Int();
  int32_t requested[5];
  for (int32_t& v : requested) v = args.Int();
  const std::string text = TextOf(c, text_operand);
  // The length is tested before the state is touched, so a text of 33 bytes or more leaves an open
  // field and the stored name as they were.
  if (text.size() > ADV_PLAYER_NAME_SIZE) {
    BufferOverBox("player_name_set_begin");
    return 0;
  }
  AdvPlayerNameState& s = c->playerName;
  if (s.lpWindow) DestroyJob(&s);  // a second begin replaces the open field
  auto* w = static_cast<AdvNameWindow*>(KuvMemoryAlloc(sizeof(AdvNameWindow), 0));
  if (!w) return 0;
  std::memset(w, 0, sizeof *w);
  // The record starts as if laid out at the render size in the current mode. If the window has
  // just that size, Layout reports no change and the requested values are used unscaled.
  w->lLayoutMode = KuvCheckWindowMode();
  KuvInitParams params{};
  KuvGetSystemParameters(&params);
  w->lLayoutWidth = params.render_width;
  w->lLayoutHeight = params.render_height;
  std::memcpy(w->requested, requested, sizeof requested);
  if (!Layout(*w)) std::memcpy(w->placed, requested, sizeof requested);
  // The count is in characters, two bytes each: 5 allows 10 bytes, 20 is held to 16 and allows 32,
  // and a negative count allows none. The copy also stops at the end of the text.
  const size_t copied = static_cast<size_t>(std::clamp<int32_t>(characters, 0, kMaxCharacters)) * 2;
  std::memset(s.szName, 0, sizeof s.szName);
  std::memcpy(s.szName, text.data(), std::min(copied, text.size()));
  s.lpWindow = w;
  // CreateJob fills in hField, which SetFieldText below needs.
  KuvAttachProcess(CreateJob, w);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "player_name_set_begin %s, %d, %d, %d, %d, %d, %d", text.c_str(), characters,
                 requested[0], requested[1], requested[2], requested[3], requested[4]);
  SetFieldText(*w, text);
  w->lState = ADV_NAME_OPEN;
  return 1;
}

// The script's answer goes through AdvSetResult; the return value is 1 on every path. A second
// check after an accepted name answers 0, because the window is no longer in the open state.
int SetCheck(AdvContext* c) {
  AdvPlayerNameState& s = c->playerName;
  if (!s.lpWindow || s.lpWindow->lState != ADV_NAME_OPEN) {
    KuvDebugPrintf(KUV_LOG_TRACE, 0, "player_name_set_check not run");
    AdvSetResult(c, 0);
    return 1;
  }
  AdvNameWindow& w = *s.lpWindow;
  const std::string text = FieldText(w);
  int result = 0;
  if (!ValidName(text)) {
    // A refused text is replaced by the stored name and the state stays open, so the player can
    // try again.
    SetFieldText(w, StoredName(s));
    KuvMessageBeep();
  } else {
    // The comparison is with the name set at begin, since SetEnd stores the new one only later. A
    // refused text leaves bChanged alone.
    s.bChanged = text != StoredName(s) ? 1 : 0;
    w.lState = ADV_NAME_ACCEPTED;
    result = 1;
  }
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "[%d]player_name_set_check", result);
  AdvSetResult(c, result);
  return 1;
}

int Reset(AdvContext* c) {
  AdvPlayerNameState& s = c->playerName;
  if (!s.lpWindow || s.lpWindow->lState != ADV_NAME_OPEN) {
    KuvDebugPrintf(KUV_LOG_TRACE, 0, "player_name_reset not run");
    return 1;
  }
  SetFieldText(*s.lpWindow, StoredName(s));
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "player_name_reset");
  return 1;
}

int SetEnd(AdvContext* c) {
  AdvPlayerNameState& s = c->playerName;
  if (!s.lpWindow) {
    KuvDebugPrintf(KUV_LOG_TRACE, 0, "player_name_set_end not run");
    return 1;
  }
  // The text must be read before DestroyJob releases the field. Without an accepted check, szName
  // keeps what SetBegin put there.
  if (s.lpWindow->lState == ADV_NAME_ACCEPTED) StoreName(s, FieldText(*s.lpWindow));
  KuvAttachProcess(DestroyJob, &s);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "player_name_set_end");
  return 1;
}

int Relayout(AdvContext* c) {
  AdvPlayerNameState& s = c->playerName;
  // Layout is the last test because it updates the record. The move is requested only when the
  // window's size or mode has changed.
  if (s.lpWindow && s.lpWindow->lState == ADV_NAME_OPEN && Layout(*s.lpWindow)) KuvAttachProcess(MoveJob, s.lpWindow);
  return 1;
}

int SetDirect(AdvContext* c) {
  const std::string text = TextOf(c, static_cast<uint32_t>(AdvArgs(c).Int()));
  if (text.size() > ADV_PLAYER_NAME_SIZE) {
    BufferOverBox("player_name_set_direct");
    return 0;
  }
  AdvPlayerNameState& s = c->playerName;
  std::memset(s.szName, 0, sizeof s.szName);
  // A text of exactly 32 bytes fills the array and leaves no NUL. An open field and bChanged are
  // not touched.
  std::memcpy(s.szName, text.data(), text.size());
  s.lNameLength = static_cast<int32_t>(text.size());
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "player_name_set_direct %s", text.c_str());
  return 1;
}

int IsPlayerName(AdvContext* c) {
  AdvSetResult(c, c->playerName.bChanged);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "[%d]is_playername", c->playerName.bChanged);
  return 1;
}

int GetStr(AdvContext* c) {
  static const AdvSjisText kNotString(u8"player_name_get_str : string型以外の型を指定しました。");
  const auto operand = static_cast<uint32_t>(AdvArgs(c).Int());
  // A refused operand is logged and answered with -1, and the command still returns 1.
  if (!(operand & ADV_OPERAND_STRING_BIT) || operand == ADV_OPERAND_NONE) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "%s", kNotString.c_str());
    AdvSetResult(c, -1);
    return 1;
  }
  char* v = AdvGetVarString(c, operand & ~ADV_OPERAND_STRING_BIT);
  const std::string_view name = StoredName(c->playerName);
  // The name is copied by length and closed by hand. The target needs room for 33 bytes when the
  // name is full.
  std::memcpy(v, name.data(), name.size());
  v[name.size()] = 0;
  AdvSetResult(c, 0);
  return 1;
}

const AdvCommandEntry kCommands[] = {
    {0x120002, "is_playername", IsPlayerName},
    {0x120016, "player_name_set_begin", SetBegin},
    {0x120017, "player_name_set_end", SetEnd},
    {0x120018, "player_name_set_check", SetCheck},
    {0x120019, "player_name_relayout", Relayout},
    {0x12001a, "player_name_reset", Reset},
    {0x12001b, "player_name_set_direct", SetDirect},
    {0x1200a4, "player_name_get_str", GetStr},
};
// This object hands the table over during static initialisation, so no other function here refers
// to the commands.
const AdvCommandRegistration kRegistration(kCommands);

}  // namespace

void AdvPlayerNameWindowDestroy(AdvContext* context) {
  if (context->playerName.lpWindow) DestroyJob(&context->playerName);
}

void AdvPlayerNameClear(AdvContext* context) {
  // lpWindow is left alone, so an open field has to be closed through AdvPlayerNameWindowDestroy.
  AdvPlayerNameState& s = context->playerName;
  s.lNameLength = 0;
  s.bChanged = 0;
  std::memset(s.szName, 0, sizeof s.szName);
}
