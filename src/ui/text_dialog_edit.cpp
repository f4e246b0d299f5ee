// The edit command (group 0x12): one text typed in a dialog with a length counter.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/context.h"
#include "core/sjis_text.h"
#include "platform/log.h"
#include "platform/text_input.h"
#include "script/command.h"
#include "script/operands.h"
#include "script/script_tables.h"
#include "script/value_stack.h"
#include "ui/text_dialog.h"
#include "util/sjis.h"

namespace {

enum { kWorkBuffer = 1024, kTextBytes = 4096, kMaxLength = kWorkBuffer - 1 };

struct EditDialogState {
  std::string editText;
  std::string caption;
  int32_t maximum = 0;
  char work[kWorkBuffer] = {};   // the text the counter last read
  char field[kWorkBuffer] = {};  // the dialog's edit field
  int32_t counter = 0;
  bool opened = false;  // the first call of the counter is the dialog's opening
};

EditDialogState g_edit;

std::string TextOf(AdvContext* c, uint32_t value) {
  static thread_local char buffer[4 + kTextBytes];
  AdvGetText(c, buffer, value, sizeof buffer);
  return buffer + 4;
}

// Backslash + "n" becomes CR LF; a backslash before any other byte stays as the two bytes.
std::string LineBreaks(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      out += "\r\n";
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The counter line and whether OK may be pressed. On opening only the count is shown and OK keeps
// its first state (enabled), even for a first text over the maximum: OK then keeps the maximum.
int Counter(void*, const KuvTextDialog* dialog, char* status, int size) {
  EditDialogState& s = g_edit;
  AdvSjisCopyCut(s.work, sizeof s.work, dialog->fields[0].text);
  s.counter = AdvEditTextCount(s.work);
  const bool opening = !s.opened;
  s.opened = true;
  if (opening) {
    std::snprintf(status, static_cast<size_t>(size), "%d/%d", s.counter, s.maximum);
    return 1;
  }
  if (s.counter > s.maximum) {
    std::snprintf(status, static_cast<size_t>(size), "%d/%d(over %d)", s.counter, s.maximum, s.counter - s.maximum);
    return 0;
  }
  std::snprintf(status, static_cast<size_t>(size), "%d/%d", s.counter, s.maximum);
  return s.counter > 0;
}

// OK: the field's text, at most the maximum in bytes, becomes the edit text.
int Accept(void*, KuvTextDialog* dialog) {
  EditDialogState& s = g_edit;
  s.editText = AdvSjisCutText(dialog->fields[0].text, static_cast<size_t>(s.maximum));
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "************************* tweet string **************");
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "%s", s.work);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "%s", s.editText.c_str());
  return 1;
}

int Edit(AdvContext* c) {
  static const AdvSjisText kNotString(u8"edit : string型以外の型を指定しました。");
  AdvArgs args(c);
  const auto destination = static_cast<uint32_t>(args.Int());
  const auto caption = static_cast<uint32_t>(args.Int());
  const auto initial = static_cast<uint32_t>(args.Int());
  const int32_t maximum = args.Int();
  if (!(destination & ADV_OPERAND_STRING_BIT)) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "%s", kNotString.c_str());
    AdvSetResult(c, 0);
    return 1;
  }
  EditDialogState& s = g_edit;
  s.maximum = std::clamp(maximum, 0, static_cast<int32_t>(kMaxLength));
  s.editText = LineBreaks(TextOf(c, initial));
  s.caption = TextOf(c, caption);
  s.opened = false;
  AdvSjisCopyCut(s.field, sizeof s.field, s.editText.c_str());
  KuvTextDialog dialog{};
  dialog.title = s.caption.c_str();
  dialog.field_count = 1;
  dialog.fields[0] = {nullptr, s.field, sizeof s.field, 1, nullptr, 0};
  dialog.changed = Counter;
  dialog.accept = Accept;
  if (!KuvTextDialogRun(&dialog)) {
    KuvDebugPrintf(KUV_LOG_TRACE, 0, "cansel edit");
    AdvSetResult(c, 0);
    return 1;
  }
  AdvSjisCopyCut(AdvGetVarString(c, destination & ~ADV_OPERAND_STRING_BIT), ADV_STRING_VARIABLE_SIZE, s.editText.c_str());
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "edit %s", s.editText.c_str());
  s.editText.clear();
  AdvSetResult(c, 1);
  return 1;
}

const AdvCommandEntry kCommands[] = {
    {0x12002c, "edit", Edit},
};
const AdvCommandRegistration kRegistration(kCommands);

}  // namespace

int AdvEditTextCount(const char* text) {
  int count = 0;
  for (size_t i = 0; text[i]; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\r') continue;
    if (c >= 0x80) {
      count += 2;
      if (text[i + 1]) ++i;
    } else {
      count += 1;
    }
  }
  return count;
}
