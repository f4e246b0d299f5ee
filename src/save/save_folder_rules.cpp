#include "save/save_folder_rules.h"

#include "os/file.h"
#include "os/folders.h"
#include "os/profile.h"

namespace {

bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Appends one level; empty levels add nothing.
void AddLevel(std::string* path, const std::string& name) {
  const std::string level = AdvSaveFolderLevel(name);
  if (!level.empty()) *path += "/" + level;
}

// name.ext -> name.ini (the extension of the name's last dot).
std::string WithIniExtension(const std::string& name) {
  const size_t dot = name.rfind('.');
  return (dot == std::string::npos ? name : name.substr(0, dot)) + ".ini";
}

}  // namespace

bool CSaveFolderEnv::SpecialFolder(int csidl, std::string* path) const {
  return adv::os::special_folder(csidl, path);
}
bool CSaveFolderEnv::IsFile(const std::string& path) const {
  return adv::os::path_exists(path.c_str()) && !adv::os::is_directory(path.c_str());
}
std::string CSaveFolderEnv::IniSaveFolder(const std::string& ini) const {
  char value[ADV_SAVE_FOLDER_MAX] = {};
  adv::os::get_private_profile_string("INSTALL", "SaveFold", "", value, sizeof value, ini.c_str());
  return value;
}
int CSaveFolderEnv::DriveType(const std::string& folder) const {
  return adv::os::drive_type(folder.c_str());
}
bool CSaveFolderEnv::UnderSystemFolder(const std::string& folder) const {
  return adv::os::is_under_system_folder(folder.c_str());
}
bool CSaveFolderEnv::IsFolder(const std::string& path) const { return adv::os::is_directory(path.c_str()); }
bool CSaveFolderEnv::CanCreateFileIn(const std::string& folder) const {
  return adv::os::can_create_file_in(folder.c_str());
}
const CSaveFolderEnv& CSaveFolderEnv::System() {
  static const CSaveFolderEnv env;
  return env;
}

std::string AdvSaveFolderLevel(const std::string& name) {
  std::string level = name;
  bool only_dots = true;
  for (size_t i = 0; i < level.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(level[i]);
    if (IsLeadByte(c) && i + 1 < level.size()) {
      ++i;  // a trail byte 0x5C is part of the character, not a separator
      only_dots = false;
      continue;
    }
    if (c == '/' || c == '\\' || c == ':') level[i] = '_';
    if (c != '.') only_dots = false;
  }
  if (only_dots) return std::string(level.size(), '_');
  return level;
}

bool AdvSaveFolderPathUsable(const std::string& path) {
  if (path.empty() || path[0] != '/' || path.size() >= ADV_SAVE_FOLDER_MAX) return false;
  size_t start = 1;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string level = path.substr(start, end - start);
    if (level == "." || level == "..") return false;
    start = end + 1;
  }
  return true;
}

CSaveFolder::CSaveFolder(const AdvSaveFolderParams& params, const CSaveFolderEnv& env)
    : params_(params), env_(env) {
  Resolve();
}

void CSaveFolder::Resolve() {
  drive_type_ = -1;
  kind_ = ADV_SAVE_BESIDE_GAME;
  path_ = params_.game_folder + "/save";
  if (!FromInstallerIni()) {
    // No drive letters here: the file system of the game folder decides.
    drive_type_ = path_.size() < 3 ? adv::os::DRIVE_NO_ROOT_DIR : env_.DriveType(params_.game_folder);
    // A writable file system where this user may not save counts as a disc.
    if (drive_type_ != 0 && drive_type_ != adv::os::DRIVE_NO_ROOT_DIR && drive_type_ != adv::os::DRIVE_CDROM &&
        !SaveFolderWritable())
      drive_type_ = adv::os::DRIVE_CDROM;
    if (drive_type_ == adv::os::DRIVE_CDROM)
      UseDocumentsFolder();
    else if (drive_type_ != 0 && drive_type_ != adv::os::DRIVE_NO_ROOT_DIR &&
             env_.UnderSystemFolder(params_.game_folder))
      UseDocumentsFolder();
  }
  Finish();
}

bool CSaveFolder::FromInstallerIni() {
  if (params_.download) return false;
  std::string base;
  if (!env_.SpecialFolder(adv::os::CSIDL_APPDATA, &base) &&
      !env_.SpecialFolder(adv::os::CSIDL_COMMON_APPDATA, &base))
    return false;
  std::string ini = base;
  AddLevel(&ini, params_.company1);
  AddLevel(&ini, WithIniExtension(params_.original_filename));
  if (!env_.IsFile(ini)) return false;
  path_ = env_.IniSaveFolder(ini);
  // An installer's folder is used as written, but only as a plain absolute path.
  while (path_.size() > 1 && path_.back() == '/') path_.pop_back();
  kind_ = ADV_SAVE_INSTALLER;
  return true;
}

// The saves need a file created in the "save" folder when it exists, else the folder itself
// created in the game folder.
bool CSaveFolder::SaveFolderWritable() const {
  return env_.CanCreateFileIn(env_.IsFolder(path_) ? path_ : params_.game_folder);
}

int CSaveFolder::UseDocumentsFolder() {
  std::string docs;
  if (!env_.SpecialFolder(adv::os::CSIDL_PERSONAL, &docs)) return 0;
  std::string path = docs;
  AddLevel(&path, params_.company1);
  if (!params_.company2.empty()) AddLevel(&path, params_.company2);
  AddLevel(&path, params_.product_name);
  path_ = path + "/save";
  kind_ = ADV_SAVE_DOCUMENTS;
  return 1;
}

// A path that cannot be used is refused whole rather than cut or followed out of its parent.
void CSaveFolder::Finish() {
  if (!AdvSaveFolderPathUsable(path_)) path_.clear();
}

std::string AdvSaveFolderNotice(const CSaveFolder& folder, bool exists_as_directory) {
  const int drive = folder.DriveType();
  if (drive == -1 || drive == 0 || drive == adv::os::DRIVE_NO_ROOT_DIR || exists_as_directory) return "";
  if (drive == adv::os::DRIVE_CDROM) return "ディスクメディアドライブからの起動";
  if (folder.Kind() == ADV_SAVE_DOCUMENTS) return "システムフォルダからの起動";
  return "";
}
