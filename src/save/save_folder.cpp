#include "save/save_folder.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "core/sjis_text.h"
#include "os/file.h"
#include "os/folders.h"
#include "os/message_box.h"
#include "os/profile.h"
#include "util/path.h"

char AdvSaveFolderPath[ADV_PATH_SIZE];

namespace {

// A name from the version block used as one folder level: separators would add levels and a
// name of dots would leave the folder, so both are replaced.
std::string FolderLevel(const std::string& name) {
  std::string level = name;
  bool only_dots = true;
  for (size_t i = 0; i < level.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(level[i]);
    if ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) {
      ++i;  // the trail byte of a two-byte character is no separator
      only_dots = false;
      continue;
    }
    if (c == '/' || c == '\\') level[i] = '_';
    if (c != '.') only_dots = false;
  }
  if (only_dots && !level.empty()) return std::string(level.size(), '_');
  return level;
}

std::string Join(const std::string& folder, const std::string& name) {
  return folder + "/" + FolderLevel(name);
}

// name.ext -> name.ini (PathRenameExtension: the extension of the last level).
std::string WithIniExtension(const std::string& name) {
  const size_t dot = name.rfind('.');
  return (dot == std::string::npos ? name : name.substr(0, dot)) + ".ini";
}

// The installer's INI names the folder; false when there is none (or a download edition).
bool FromInstallerIni(const AdvSaveFolderParams& p, AdvSaveFolderChoice* choice) {
  if (p.download) return false;
  std::string base;
  if (!adv::os::special_folder(adv::os::CSIDL_APPDATA, &base) &&
      !adv::os::special_folder(adv::os::CSIDL_COMMON_APPDATA, &base))
    return false;
  const std::string ini = Join(Join(base, p.company1), WithIniExtension(p.original_filename));
  if (!adv::os::path_exists(ini.c_str()) || adv::os::is_directory(ini.c_str())) return false;
  char value[ADV_PATH_SIZE] = {};
  adv::os::get_private_profile_string("INSTALL", "SaveFold", "", value, sizeof value, ini.c_str());
  choice->path = value;
  choice->kind = ADV_SAVE_INSTALLER;
  return true;
}

bool UseDocumentsFolder(const AdvSaveFolderParams& p, AdvSaveFolderChoice* choice) {
  std::string docs;
  if (!adv::os::special_folder(adv::os::CSIDL_PERSONAL, &docs)) return false;
  std::string path = Join(docs, p.company1);
  if (!p.company2.empty()) path = Join(path, p.company2);
  choice->path = Join(path, p.product_name) + "/save";
  choice->kind = ADV_SAVE_DOCUMENTS;
  return true;
}

bool AllDigits(const std::string& s, size_t from, size_t to, bool hex) {
  if (from >= to) return false;
  for (size_t i = from; i < to; ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (!(std::isdigit(c) || (hex && c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

bool EndsWith(const std::string& s, const char* tail) {
  const size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

}  // namespace

AdvSaveFolderChoice AdvSaveFolderResolve(const AdvSaveFolderParams& p) {
  AdvSaveFolderChoice choice;
  choice.path = p.game_folder + "/save";
  if (FromInstallerIni(p, &choice)) return choice;
  // Linux has no drive letters: the kind of the game folder's file system decides.
  choice.drive_type = adv::os::drive_type(p.game_folder.c_str());
  if (choice.drive_type == 0 || choice.drive_type == adv::os::DRIVE_NO_ROOT_DIR) return choice;
  if (choice.drive_type == adv::os::DRIVE_CDROM ||
      adv::os::is_under_system_folder(p.game_folder.c_str()))
    UseDocumentsFolder(p, &choice);
  return choice;
}

std::string AdvSaveFolderNoticeTitle(const AdvSaveFolderChoice& choice) {
  if (choice.drive_type == -1 || choice.drive_type == 0 ||
      choice.drive_type == adv::os::DRIVE_NO_ROOT_DIR)
    return "";
  if (adv::os::is_directory(choice.path.c_str())) return "";
  if (choice.drive_type == adv::os::DRIVE_CDROM) return "ディスクメディアドライブからの起動";
  if (choice.kind == ADV_SAVE_DOCUMENTS) return "システムフォルダからの起動";
  return "";
}

int AdvSaveFolderCreate(const char* path) {
  if (adv::os::is_directory(path)) return 1;
  if (std::strlen(path) <= ADV_PATH_SIZE && AdvCreateDirectoryChain(path)) return 1;
  static const AdvSjisText kText(
      u8"セーブフォルダの作成に失敗しました。\nフォルダの指定先を確認してください。\n");
  static const AdvSjisText kTitle(u8"起動エラー");
  const std::string text = kText.str() + path;
  adv::os::message_box(text.c_str(), kTitle.c_str(), adv::os::MB_TOPMOST | adv::os::MB_ICONWARNING);
  return 0;
}

bool AdvSaveFolderIsSavedData(const std::string& name) {
  static const char* const kFixed[] = {"system.dat", "config.dat", "access.dat", "continue.dat",
                                       "save_tmp.dat", "continue.jpg"};
  for (const char* fixed : kFixed)
    if (name == fixed) return true;
  const bool dat = EndsWith(name, ".dat"), jpg = EndsWith(name, ".jpg");
  if (!dat && !jpg) return false;
  const size_t stem = name.size() - 4;
  // save%03d: slots 0..999 and 1000.
  if (name.rfind("save", 0) == 0 && stem >= 7 && stem <= 8) return AllDigits(name, 4, stem, false);
  // hist%08x: eight lower-case hexadecimal digits.
  if (name.rfind("hist", 0) == 0 && stem == 12) return AllDigits(name, 4, stem, true);
  return false;
}

int AdvSaveFolderClear() {
  const std::string folder = AdvSaveFolderPath;
  std::vector<adv::os::FoundEntry> entries;
  if (!adv::os::find_files((folder + "/*.*").c_str(), &entries))
    return adv::os::is_directory(folder.c_str()) ? 1 : 0;  // an empty folder lists nothing
  for (const adv::os::FoundEntry& e : entries) {
    if (e.directory || !AdvSaveFolderIsSavedData(e.name)) continue;
    adv::os::delete_file((folder + "/" + e.name).c_str());
  }
  return 1;
}
