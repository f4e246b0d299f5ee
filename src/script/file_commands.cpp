// Files and folders of group 0x12: tests and sizes, deleting and renaming, text files written
// with escapes or line by line, the temporary, save and program folders, and app_exec.
// Everything a script writes, renames or deletes stays inside the save folder
// (script/script_paths.h).
#include "script/file_commands.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/sjis_text.h"
#include "os/file.h"
#include "os/shell.h"
#include "os/text.h"
#include "platform/file.h"
#include "platform/log.h"
#include "save/save_folder.h"
#include "script/command.h"
#include "script/script_paths.h"
#include "script/value_stack.h"
#include "util/sjis.h"
#include "util/path.h"

namespace {

enum { kPathText = 260, kEscapedLimit = 4095 };

// Stores TEXT into string variable N (cut to the variable, the rest cleared).
void StoreText(AdvContext* c, uint32_t n, const std::string& text) {
  AdvSjisCopyCut(AdvGetVarString(c, n), ADV_STRING_VARIABLE_SIZE, text.data(), text.size());
}

// ---- app_exec --------------------------------------------------------------------------------

// Only web addresses are opened (through the desktop's opener, never a shell); any other name
// is refused.
int AppExec(AdvContext* c) {
  const AdvFileName file = AdvArgs(c).FileName(false);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "app_exec  %s", file.c_str());
  if (!adv::os::is_web_address(file.c_str())) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "app_exec refused [%s]", file.c_str());
    return 1;
  }
  adv::os::open_web_address(file.c_str());
  return 1;
}

// ---- tests and sizes -------------------------------------------------------------------------

int FileExist(AdvContext* c) {
  const AdvText file = AdvArgs(c).Text();
  uint32_t info[3] = {};
  const int fd = KuvFileCreate(file.text.c_str(), info);
  if (fd >= 0) ::close(fd);
  const int32_t found = fd >= 0 ? 1 : 0;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "[%d] file_exist %s", found, file.text.c_str());
  AdvSetResult(c, found);
  return 1;
}

int FileSize(AdvContext* c) {
  const AdvFileName file = AdvArgs(c).FileName(false);
  uint32_t info[3] = {};
  const int fd = KuvFileCreate(file.c_str(), info);
  if (fd >= 0) ::close(fd);
  AdvSetResult(c, fd >= 0 ? static_cast<int32_t>(info[2]) : -1);
  return 1;
}

// Any match of the path or pattern that is a directory gives 1.
int DirExist(AdvContext* c) {
  const AdvText path = AdvArgs(c).Text();
  if (path.text.size() >= kPathText) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "dir_exist: param size over");
    AdvSetResult(c, 0);
    return 0;
  }
  int32_t found = 0;
  const std::string target = AdvReadableTarget(path.text.c_str());
  std::vector<adv::os::FoundEntry> entries;
  if (!target.empty() && adv::os::find_files(target.c_str(), &entries)) {
    for (const adv::os::FoundEntry& e : entries) found |= e.directory ? 1 : 0;
  }
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "[%d] dir_exist %s", found, path.text.c_str());
  AdvSetResult(c, found);
  return 1;
}

// ---- deleting and renaming -------------------------------------------------------------------

int RemoveFile(AdvContext* c) {
  const std::string name = AdvSjisCutText(AdvArgs(c).Text().text, kPathText - 1);
  const std::string target = AdvSaveFolderTarget(name.c_str());
  const bool done = !target.empty() && adv::os::delete_file(target.c_str());
  if (done)
    KuvDebugPrintf(KUV_LOG_TRACE, 0, "Delete %s", name.c_str());
  else
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "Can't Delete %s", name.c_str());
  AdvSetResult(c, done ? 1 : 0);
  return 1;
}

int RenameFile(AdvContext* c) {
  AdvArgs args(c);
  const std::string from = AdvSjisCutText(args.Text().text, kPathText - 1);
  const std::string to = AdvSjisCutText(args.Text().text, kPathText - 1);
  const std::string source = AdvSaveFolderTarget(from.c_str());
  const std::string destination = AdvSaveFolderTarget(to.c_str());
  const bool done = !source.empty() && !destination.empty() &&
                    adv::os::move_file(source.c_str(), destination.c_str());
  if (done)
    KuvDebugPrintf(KUV_LOG_TRACE, 0, "Rename %s %s", from.c_str(), to.c_str());
  else
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "Can't Rename %s %s", from.c_str(), to.c_str());
  AdvSetResult(c, done ? 1 : 0);
  return 1;
}

// ---- text files ------------------------------------------------------------------------------

// The path append_file writes to: kept for the process, set by truncate_file and append_set_file.
std::string g_append_path;

// Appends BYTES to the file at the CP932 path (the save folder's own entry, never a link's
// target); false when it cannot be opened or written.
bool AppendBytes(const std::string& path, const std::string& bytes) {
  return adv::os::append_own_file(path.c_str(), bytes.data(), bytes.size());
}

int TextFileSave(AdvContext* c) {
  AdvArgs args(c);
  const AdvText file = args.Text();
  const AdvText text = args.Text();
  const std::string target = AdvSaveFolderTarget(file.text.c_str());
  const std::string converted = AdvTextFileEscapes(text.text);
  if (target.empty() || !AppendBytes(target, converted)) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "Text File Save error [%s]", file.text.c_str());
    AdvSetResult(c, 0);
    return 1;
  }
  AdvSetResult(c, static_cast<int32_t>(converted.size()));
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "Text File Save [%s][%s]", file.text.c_str(), text.text.c_str());
  return 1;
}

// The path operand of truncate_file and append_set_file: a string variable's text of at most
// 259 bytes. False (with the command's type error) for any other operand.
bool AppendPathArg(AdvContext* c, const AdvSjisText& type_error) {
  const uint32_t operand = static_cast<uint32_t>(AdvArgs(c).Int());
  if (!(operand & ADV_OPERAND_STRING_BIT)) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "%s", type_error.c_str());
    AdvSetResult(c, 0);
    return false;
  }
  g_append_path = AdvSjisCutText(AdvGetVarString(c, operand & ~ADV_OPERAND_STRING_BIT), kPathText - 1);
  return true;
}

int TruncateFile(AdvContext* c) {
  static const AdvSjisText kTypeError(u8"truncate_file 引数がstring型ではありません");
  if (!AppendPathArg(c, kTypeError)) return 0;
  const std::string target = AdvSaveFolderTarget(g_append_path.c_str());
  if (!target.empty()) adv::os::empty_own_file(target.c_str());
  return 1;
}

int AppendSetFile(AdvContext* c) {
  static const AdvSjisText kTypeError(u8"append_set_file 引数がstring型ではありません");
  return AppendPathArg(c, kTypeError) ? 1 : 0;
}

int AppendFile(AdvContext* c) {
  const AdvText text = AdvArgs(c).Text();
  const std::string target = AdvSaveFolderTarget(g_append_path.c_str());
  if (target.empty() || !AppendBytes(target, text.text + "\r\n")) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "append_file open error %s", g_append_path.c_str());
    AdvSetResult(c, 0);
    return 0;
  }
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "[%d]append_file %s", static_cast<int>(text.text.size()), text.text.c_str());
  AdvSetResult(c, 1);
  return 1;
}

// ---- folders ---------------------------------------------------------------------------------

std::string TempFolder() {
  const char* dir = std::getenv("TMPDIR");
  std::string folder = dir && dir[0] == '/' ? dir : "/tmp";
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return adv::os::utf8_to_cp932(folder);
}

// Writes a folder into the destination string variable; a destination of another type logs the
// command's type error and gives 0.
int FolderInto(AdvContext* c, const std::string& folder, const char* trace, const AdvSjisText& type_error) {
  const uint32_t destination = static_cast<uint32_t>(AdvArgs(c).Int());
  if (!(destination & ADV_OPERAND_STRING_BIT)) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "%s", type_error.c_str());
    AdvSetResult(c, 0);
    return 1;
  }
  StoreText(c, destination & ~ADV_OPERAND_STRING_BIT, folder);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, trace, folder.c_str());
  AdvSetResult(c, 1);
  return 1;
}

int GetTempFolder(AdvContext* c) {
  static const AdvSjisText kTypeError(u8"Get Temp Folder : string型以外の型を指定しました。");
  return FolderInto(c, TempFolder(), "Get Temp Folder %s", kTypeError);
}

int GetSaveFolder(AdvContext* c) {
  static const AdvSjisText kTypeError(u8"Get Save Folder : string型以外の型を指定しました。");
  return FolderInto(c, AdvSaveFolderPath, "Get Save Folder %s", kTypeError);
}

int GetExeFolder(AdvContext* c) {
  static const AdvSjisText kTypeError(u8"Get Exe Folder : string型以外の型を指定しました。");
  char folder[ADV_PATH_BYTES];
  return FolderInto(c, AdvModuleFolder(folder, sizeof folder), "Get Exe Folder %s", kTypeError);
}

const AdvCommandEntry kCommands[] = {
    {0x120001, "app_exec", AppExec},
    {0x120008, "file_exist", FileExist},
    {0x12002f, "remove_file", RemoveFile},
    {0x120031, "get_temp_folder", GetTempFolder},
    {0x120032, "get_save_folder", GetSaveFolder},
    {0x120033, "get_exe_folder", GetExeFolder},
    {0x120034, "rename_file", RenameFile},
    {0x120037, "text_file_save", TextFileSave},
    {0x120071, "truncate_file", TruncateFile},
    {0x120072, "append_set_file", AppendSetFile},
    {0x120073, "append_file", AppendFile},
    {0x120074, "dir_exist", DirExist},
    {0x1200a3, "file_size", FileSize},
};
const AdvCommandRegistration kRegistration(kCommands);

}  // namespace

bool AdvReadEntry(const char* name, std::vector<char>* bytes, uint32_t limit) {
  uint32_t info[3] = {};
  const int fd = KuvFileCreate(name, info);
  if (fd < 0) return false;
  bool ok = info[2] <= limit;
  if (ok) {
    bytes->resize(info[2]);
    ok = adv::os::read_file(fd, bytes->data(), bytes->size()) == static_cast<int64_t>(bytes->size());
  }
  ::close(fd);
  return ok;
}

std::string AdvTextFileEscapes(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size() && out.size() < kEscapedLimit; ++i) {
    const char next = i + 1 < text.size() ? text[i + 1] : 0;
    if (text[i] == '\\' && next == '\'') {
      out += '"';
      ++i;
    } else if (text[i] == '\\' && next == 'n') {
      // A line end that no longer fits whole is left out.
      if (out.size() + 2 > kEscapedLimit) break;
      out += "\r\n";
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}
