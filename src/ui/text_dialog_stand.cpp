// The stand-edit commands (group 0x12): a speaker name and a message-window line typed in a
// dialog, checked against the name width and the line limits and kept in markup form.
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/context.h"
#include "core/sjis_text.h"
#include "os/message_box.h"
#include "platform/log.h"
#include "platform/text_input.h"
#include "script/command.h"
#include "script/operands.h"
#include "script/script_tables.h"
#include "script/value_stack.h"
#include "ui/text_dialog.h"
#include "util/int32.h"
#include "util/sjis.h"

namespace {

enum { kNameBuffer = 64, kTextBuffer = 400, kNameField = 63, kTextField = 511 };

struct StandEditState {
  std::vector<std::string> names;
  char name[kNameBuffer] = {};
  char text[kTextBuffer] = {};
  int32_t nameCharacters = 0, lineCharacters = 0, lines = 0;
  int32_t halfWidthUnits = 2;
};

StandEditState g_stand;

bool IsLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xEF); }

class Writer {
 public:
  Writer(char* out, size_t capacity) : out_(out), capacity_(capacity) {}
  // Room for N more bytes and the two closing zeros.
  bool Put(const char* bytes, size_t n) {
    if (at_ + n + 2 > capacity_) return false;
    std::memcpy(out_ + at_, bytes, n);
    at_ += n;
    return true;
  }
  void End() {
    if (at_ < capacity_) out_[at_] = 0;
    if (at_ + 1 < capacity_) out_[at_ + 1] = 0;
  }

 private:
  char* out_;
  size_t capacity_;
  size_t at_ = 0;
};

int Finish(Writer& out, int result) {
  out.End();
  return result;
}

struct Dialog {
  std::string note;
  char nameField[kNameField] = {};
  char textField[kTextField] = {};
  std::vector<const char*> choices;
};

// At most SIZE - 1 bytes of TEXT, never half a character, and a NUL.
void CopyField(char* out, size_t size, std::string_view text) { AdvSjisCopyCut(out, size, text.data(), text.size()); }

void ErrorBox(const char8_t* message) {
  static const AdvSjisText kTitle(u8"入力エラー");
  const AdvSjisText text(message);
  adv::os::message_box(text.c_str(), kTitle.c_str(), adv::os::MB_ICONWARNING);
}

// A limit in characters as half-width columns; a limit too large to double is no limit at all.
int HalfWidthColumns(int32_t characters) { return adv::ClampInt64(int64_t{characters} * 2, INT32_MIN, INT32_MAX); }

int Accept(void*, KuvTextDialog* dialog) {
  StandEditState& s = g_stand;
  const char* name = dialog->fields[0].text;
  const char* text = dialog->fields[1].text;
  KuvDebugPrintf(KUV_LOG_ERROR, 0, "len=%d / %s", static_cast<int>(std::strlen(text)), text);
  std::memset(s.name, 0, sizeof s.name);
  const int name_result =
      AdvStandEditValidate(name, s.name, sizeof s.name, HalfWidthColumns(s.nameCharacters), 1, s.halfWidthUnits);
  if (name_result == ADV_STAND_EDIT_OK) {
    std::memset(s.text, 0, sizeof s.text);
    const int text_result =
        AdvStandEditValidate(text, s.text, sizeof s.text, HalfWidthColumns(s.lineCharacters), s.lines, s.halfWidthUnits);
    if (text_result == ADV_STAND_EDIT_OK) return 1;
    ErrorBox(text_result == ADV_STAND_EDIT_TOO_LONG ? u8"台詞が最大文字数を超えています"
                                                    : u8"台詞に使用出来ない半角文字が入っています");
    return 0;
  }
  ErrorBox(name_result == ADV_STAND_EDIT_TOO_LONG ? u8"名前が最大文字数を超えています"
                                                              : u8"名前に使用出来ない半角文字が入っています");
  return 0;
}

int StandEdit(AdvContext* c) {
  StandEditState& s = g_stand;
  AdvArgs args(c);
  s.nameCharacters = args.Int();
  s.lineCharacters = args.Int();
  s.lines = args.Int();
  static const AdvSjisText kTitle(u8"メッセージウィンドウの内容を入力してください");
  static const AdvSjisText kNote(u8"名前 %d 文字以内 / 台詞 %dx%d 文字以内");
  static const AdvSjisText kNameLabel(u8"名前");
  static const AdvSjisText kTextLabel(u8"台詞");
  Dialog d;
  char note[256];
  std::snprintf(note, sizeof note, kNote.c_str(), s.nameCharacters, s.lineCharacters, s.lines);
  d.note = note;
  // The name box lists its names sorted; with no stored name the first of them is chosen.
  for (const std::string& n : s.names) d.choices.push_back(n.c_str());
  std::stable_sort(d.choices.begin(), d.choices.end(),
                   [](const char* a, const char* b) { return strcasecmp(a, b) < 0; });
  const char* first = s.name[0] ? s.name : (d.choices.empty() ? "" : d.choices.front());
  CopyField(d.nameField, sizeof d.nameField, first);
  CopyField(d.textField, sizeof d.textField, AdvStandEditToDialog(s.text));
  KuvTextDialog dialog{};
  dialog.title = kTitle.c_str();
  dialog.note = d.note.c_str();
  dialog.field_count = 2;
  dialog.fields[0] = {kNameLabel.c_str(), d.nameField, sizeof d.nameField, 0, d.choices.data(),
                      static_cast<int>(d.choices.size())};
  dialog.fields[1] = {kTextLabel.c_str(), d.textField, sizeof d.textField, 1, nullptr, 0};
  dialog.accept = Accept;
  const int ok = KuvTextDialogRun(&dialog);
  KuvDebugPrintf(KUV_LOG_ERROR, 0, ok ? "STAND EDIT OK" : "STAND EDIT CANCEL");
  AdvSetResult(c, ok ? 1 : 0);
  return 1;
}

// Copies BUFFER into the string variable named by the operand; 0 for a bad operand.
int CopyInto(AdvContext* c, const char* buffer) {
  static const AdvSjisText kBadNumber(u8"文字変数の番号が異常です %d");
  static const AdvSjisText kNotString(u8"文字変数ではありません %d");
  const auto operand = static_cast<uint32_t>(AdvArgs(c).Int());
  if (!(operand & ADV_OPERAND_STRING_BIT)) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, kNotString.c_str(), static_cast<int32_t>(operand));
    return 0;
  }
  const uint32_t n = operand & ~ADV_OPERAND_STRING_BIT;
  if (n >= ADV_STRING_VARIABLE_COUNT) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, kBadNumber.c_str(), static_cast<int32_t>(n));
    return 0;
  }
  std::snprintf(c->stringVariables[n], ADV_STRING_VARIABLE_SIZE, "%s", buffer);
  return 1;
}

int GetName(AdvContext* c) { return CopyInto(c, g_stand.name); }
int GetText(AdvContext* c) { return CopyInto(c, g_stand.text); }

int ClearNames(AdvContext*) {
  g_stand.names.clear();
  return 1;
}

int AddName(AdvContext* c) {
  char buffer[4 + kNameBuffer];
  AdvGetText(c, buffer, static_cast<uint32_t>(AdvArgs(c).Int()), sizeof buffer);
  g_stand.names.emplace_back(buffer + 4);
  return 1;
}

int HalfWidth(AdvContext* c) {
  const int32_t flag = AdvArgs(c).Int();
  AdvSetResult(c, g_stand.halfWidthUnits == 1 ? 1 : 0);
  g_stand.halfWidthUnits = flag ? 1 : 2;
  return 1;
}

const AdvCommandEntry kCommands[] = {
    {0x12008b, "stand_edit", StandEdit},
    {0x12008c, "stand_edit_get_name", GetName},
    {0x12008d, "stand_edit_get_text", GetText},
    {0x12008e, "stand_edit_clear_names", ClearNames},
    {0x12008f, "stand_edit_add_name", AddName},
    {0x120090, "stand_edit_halfwidth", HalfWidth},
};
const AdvCommandRegistration kRegistration(kCommands);

}  // namespace

int AdvStandEditValidate(const char* source, char* destination, size_t capacity, int width, int lines,
                         int half_width_units) {
  Writer out(destination, capacity);
  int column = 0, line = 0;
  size_t i = 0;
  auto next_line = [&] {
    column = 0;
    ++line;
  };
  for (;;) {
    const auto c = static_cast<unsigned char>(source[i]);
    if (c == 0) return Finish(out, ADV_STAND_EDIT_OK);
    if (line >= lines) return Finish(out, ADV_STAND_EDIT_TOO_LONG);
    if (c == '\r' || c == '\n') {
      i += (c == '\r' && source[i + 1] == '\n') ? 2 : 1;
      if (lines < 2 || !out.Put("<br>", 4) || line + 1 >= lines) return Finish(out, ADV_STAND_EDIT_TOO_LONG);
      next_line();
      continue;
    }
    if (c < 0x20) return Finish(out, ADV_STAND_EDIT_CONTROL);
    if (c == '\\' || c == '<' || c == '%') return Finish(out, ADV_STAND_EDIT_RESERVED);
    if (IsLead(c) && source[i + 1]) {
      if (column + 1 < width) {
        if (!out.Put(source + i, 2)) return Finish(out, ADV_STAND_EDIT_TOO_LONG);
        column += 2;
        if (column >= width) next_line();
      } else {
        if (line + 1 >= lines || !out.Put("<br>", 4) || !out.Put(source + i, 2))
          return Finish(out, ADV_STAND_EDIT_TOO_LONG);
        next_line();
        column = 2;
      }
      i += 2;
      continue;
    }
    if (!out.Put(source + i, 1)) return Finish(out, ADV_STAND_EDIT_TOO_LONG);
    column += half_width_units;
    if (column >= width) next_line();
    ++i;
  }
}

std::string AdvStandEditToDialog(const char* markup) {
  std::string out;
  for (size_t i = 0; markup[i];) {
    const auto c = static_cast<unsigned char>(markup[i]);
    if (c == '<') {
      if (std::strncmp(markup + i, "<br>", 4) != 0) break;
      out += "\r\n";
      i += 4;
    } else if (c < 0x20 || c == '%' || c == '\\') {
      break;
    } else if (IsLead(c) && markup[i + 1]) {
      out.append(markup + i, 2);
      i += 2;
    } else {
      out += markup[i++];
    }
  }
  return out;
}
