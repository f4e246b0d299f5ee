// The backlog commands of group 0x02: an entry added without showing anything, and the
// recording switch.
#include <cstring>
#include <vector>

#include "core/context.h"
#include "graphics/image.h"
#include "platform/button.h"
#include "platform/font.h"
#include "platform/log.h"
#include "platform/sprite.h"
#include "script/command.h"
#include "script/operands.h"
#include "text/history.h"
#include "text/markup.h"
#include "text/message_kinds.h"
#include "text/window_parts.h"
#include "ui/button.h"
#include "util/sjis.h"

namespace {

// Voice and record buttons of the attached group show whether the entry has a voice.
void VoiceButtons(AdvContext* context, bool voiced) {
  // A negative number means that no button group is attached. Below, a style without a button or a
  // loaded sprite is skipped on its own.
  const int group = AdvTextAttachedGroup(context->textWindow);
  if (group < 0) return;
  const AdvButtonGroup& g = context->buttons.groups[group];
  if (!g.bInit) return;
  for (int style : {ADV_BUTTON_STYLE_VOICE, ADV_BUTTON_STYLE_REC}) {
    const AdvButton* b = AdvButtonSlot(context, group, AdvButtonSpecialGet(context, group, style));
    if (!b || !b->lpImage || !b->lpImage->hSprite) continue;
    KuvButtonCtrl(static_cast<KuvHandle>(g.hGroup), b->lpImage->hSprite, voiced ? 1 : 0);
    KuvSpriteRectSetPos(b->lpImage->hSprite, 0, voiced ? 0 : 3);
  }
}

void SetText(AdvContext* context, uint32_t operand) {
  // The expansion starts at the fifth raw byte, hence the four extra bytes. AdvTextExpand writes
  // for a 4096-byte destination, so the window's text size must not be smaller than that.
  std::vector<char> raw(ADV_TEXT_WINDOW_TEXT_SIZE + 4), buffer(ADV_TEXT_WINDOW_TEXT_SIZE);
  AdvGetText(context, raw.data(), operand, raw.size());
  AdvTextExpand(context, buffer.data(), raw.data() + 4);
  const char* expanded = buffer.data();
  AdvHistoryAdd(context, expanded, ADV_HISTORY_TEXT);
  const size_t length = strnlen(expanded, buffer.size());
  AdvSaveBuffer& save = context->saveBuffer;
  // The saved text is replaced only if the new one fits with its terminator; a longer one leaves
  // the previous text in place.
  if (length < sizeof save.szSaveText) {
    std::memset(save.szSaveText, 0, sizeof save.szSaveText);
    std::memcpy(save.szSaveText, expanded, length);
  }
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "set_history %s", expanded);
}

// The voice file becomes the entry's and the window's voice; true when there is one.
bool SetVoice(AdvContext* context, uint32_t operand) {
  // Without a voice operand neither the entry nor the window is touched, so the new entry's voice
  // stays empty as opening left it.
  if (operand == kAdvNoOperand) return false;
  AdvTextWindow& w = context->textWindow;
  char name[32] = {};
  AdvGetFileName(context, name, operand, true);
  AdvHistoryAdd(context, name, ADV_HISTORY_VOICE);
  AdvSjisCopyCut(w.szVoice, sizeof w.szVoice, name);
  return true;
}

// Reads the operands in script order (voice, name, text), then fills the entry. Opening comes
// before the other steps because they write into entry 0, and the commit comes last because it
// makes the entry count.
int AddEntry(AdvContext* context, int commit) {
  AdvArgs args(context);
  const uint32_t voice = static_cast<uint32_t>(args.Int());
  const uint32_t name = static_cast<uint32_t>(args.Int());
  const uint32_t text = static_cast<uint32_t>(args.Int());
  AdvTextWindow& w = context->textWindow;
  w.dwVoice = voice;
  w.dwName = name;
  w.dwHistoryText = text;
  w.dwState = 0;
  // The current font colours are kept in the window and set again at the end, after the name and
  // text have been handled.
  KuvFontGetColor(&w.dwFontColour, &w.dwFontEdgeColour);
  w.dwColour = w.dwFontColour;
  w.dwEdgeColour = w.dwFontEdgeColour;
  AdvHistoryAdd(context, nullptr, ADV_HISTORY_OPEN);
  std::memset(w.szName, 0, sizeof w.szName);
  if (AdvTextFetchName(context, name)) AdvHistoryAdd(context, w.szName, ADV_HISTORY_NAME);
  SetText(context, text);
  // SetVoice runs first, as the argument, so the buttons show the state of the new entry.
  VoiceButtons(context, SetVoice(context, voice));
  AdvHistoryAdd(context, nullptr, commit);
  w.dwColour = w.dwFontColour;
  w.dwEdgeColour = w.dwFontEdgeColour;
  KuvFontSetColor(w.dwColour, w.dwEdgeColour);
  return 1;
}

int CmdSetHistory(AdvContext* context) { return AddEntry(context, ADV_HISTORY_COMMIT); }
// Differs only in the commit, which takes the script point from the save buffer and not from the
// current instruction.
int CmdSetHistoryAlt(AdvContext* context) { return AddEntry(context, ADV_HISTORY_COMMIT_SAVE); }

// The operand means recording on, the field recording off, so the value is inverted. While it is
// off, set_history still updates the window and the saved text; only its AdvHistoryAdd calls do
// nothing.
int CmdHistoryRecordEnable(AdvContext* context) {
  context->history.bRecordOff = AdvArgs(context).Int() ? 0 : 1;
  return 1;
}

const AdvCommandEntry kCommands[] = {
    {0x020014, "set_history", CmdSetHistory},
    {0x020022, "history_record_enable", CmdHistoryRecordEnable},
    {0x020034, "set_history_alt", CmdSetHistoryAlt},
};
const AdvCommandRegistration kRegistration(kCommands);

}  // namespace
