// Boxes and file choosers of group 0x12: messagebox_ex, the open and save dialogs and the path
// chosen in the last one (platform/file_dialog.h says what a dialog does here).
#include <cstring>
#include <string>

#include "core/context.h"
#include "core/sjis_text.h"
#include "os/folders.h"
#include "os/message_box.h"
#include "platform/file_dialog.h"
#include "platform/log.h"
#include "script/command.h"
#include "script/value_stack.h"
#include "util/sjis.h"

namespace {

enum { kFileBuffer = 516, kChosenPath = 520 };

// The path of the last file chosen in a dialog; emptied when a dialog opens.
std::string g_chosen_path;

// Text operands "of at most N bytes" keep N - 1 bytes, never half a character.
int MessageBoxEx(AdvContext* c) {
  AdvArgs args(c);
  const std::string text = AdvSjisCutText(args.Text().text, 519);
  const std::string caption = AdvSjisCutText(args.Text().text, 519);
  const uint32_t type = static_cast<uint32_t>(args.Int());
  AdvSetResult(c, adv::os::message_box(text.c_str(), caption.c_str(), type));
  return 1;
}

// open_file_dialog and save_file_dialog: extension, title, initial file, flags, folder id.
int FileDialog(AdvContext* c, bool save) {
  static const AdvSjisText kDescription(u8"ファイル(*.");
  static const AdvSjisText kAllFiles(u8"全てのファイル(*.*)");
  AdvArgs args(c);
  const std::string extension = AdvSjisCutText(args.Text().text, 15);
  const std::string title = AdvSjisCutText(args.Text().text, 259);
  const std::string initial_file = AdvSjisCutText(args.Text().text, kFileBuffer - 1);
  const int32_t flags = args.Int();
  const int32_t folder_id = args.Int();
  std::string folder;
  adv::os::special_folder(folder_id, &folder);
  const std::string description = extension + kDescription.str() + extension + ")";
  const std::string pattern = "*." + extension;
  const KuvFileDialogFilter filters[] = {{description.c_str(), pattern.c_str()}, {kAllFiles.c_str(), "*.*"}};
  KuvFileDialogInfo dialog{};
  dialog.save = save ? 1 : 0;
  dialog.title = title.c_str();
  dialog.initial_folder = folder.c_str();
  dialog.initial_file = initial_file.c_str();
  dialog.filters = filters;
  dialog.filter_count = 2;
  dialog.filter_index = save ? 1 : 0;
  dialog.default_extension = extension.c_str();
  dialog.flags = static_cast<uint32_t>(flags) | 0x8;  // the current folder stays as it is
  g_chosen_path.clear();
  char chosen[kChosenPath] = {};
  const bool confirmed = KuvFileDialogRun(&dialog, chosen, sizeof chosen) == 1;
  if (confirmed) g_chosen_path = chosen;
  AdvSetResult(c, confirmed ? 1 : 0);
  return 1;
}

int OpenFileDialog(AdvContext* c) { return FileDialog(c, false); }
int SaveFileDialog(AdvContext* c) { return FileDialog(c, true); }

int GetFileDialogPath(AdvContext* c) {
  static const AdvSjisText kBadVariable(u8"文字列の番号が異常です %d");
  const uint32_t destination = static_cast<uint32_t>(AdvArgs(c).Int());
  const uint32_t n = destination & ~ADV_OPERAND_STRING_BIT;
  if (!(destination & ADV_OPERAND_STRING_BIT) || n >= ADV_STRING_VARIABLE_COUNT) {
    const uint32_t shown = (destination & ADV_OPERAND_STRING_BIT) ? n : destination;
    KuvDebugPrintf(KUV_LOG_ERROR, 0, kBadVariable.c_str(), static_cast<int32_t>(shown));
    return 0;
  }
  AdvSjisCopyCut(AdvGetVarString(c, n), ADV_STRING_VARIABLE_SIZE, g_chosen_path.data(), g_chosen_path.size());
  return 1;
}

const AdvCommandEntry kCommands[] = {
    {0x120085, "messagebox_ex", MessageBoxEx},
    {0x120088, "open_file_dialog", OpenFileDialog},
    {0x120089, "save_file_dialog", SaveFileDialog},
    {0x12008a, "get_file_dialog_path", GetFileDialogPath},
};
const AdvCommandRegistration kRegistration(kCommands);

}  // namespace
