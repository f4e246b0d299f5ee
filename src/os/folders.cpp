// The module folder, special folders, the save folder and drive kinds.
#include "os/folders.h"

#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "os/config.h"
#include "os/file.h"
#include "os/path.h"
#include "os/text.h"

namespace adv::os {
namespace {

// Resolves the game folder, the special folders and drive kinds into paths for the rest of the
// program. Paths are worked on in their UTF-8 disk form: `disk_path` converts what callers pass
// in, and `utf8_to_cp932` converts the module and special folders on the way out. The save folder
// is the one piece of state held here. It is stored as given, and this mutex guards it.
std::mutex g_save_mutex;
std::string g_save_folder;

// Stops at one character so that the root stays "/": "/opt//" becomes "/opt".
std::string without_closing_slash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// An absolute UTF-8 form of a folder: resolved when it exists, else joined to the current folder.
std::string absolute(const std::string& folder) {
  char resolved[PATH_MAX];
  // Resolving links and ".." first lets `is_under_system_folder` judge where a folder really is,
  // so a link leading into /usr counts as /usr.
  if (realpath(folder.c_str(), resolved)) return resolved;
  if (!folder.empty() && folder[0] == '/') return folder;
  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof cwd)) return folder;
  return std::string(cwd) + "/" + folder;
}

std::string home_folder() {
  const char* home = getenv("HOME");
  if (home && home[0] == '/') return home;
  // The entry points to storage that later password lookups may overwrite; the return value copies
  // the folder out of it.
  const passwd* entry = getpwuid(getuid());
  return entry && entry->pw_dir ? entry->pw_dir : "";
}

// An XDG base folder: the variable when it holds an absolute path, else HOME + fallback.
bool xdg_folder(const char* variable, const char* fallback, std::string* out) {
  const char* value = getenv(variable);
  if (value && value[0] == '/') {
    *out = value;
    return true;
  }
  // The fallback is appended as it stands, so it must begin with "/": with HOME "/home/u",
  // "/.config" gives "/home/u/.config".
  const std::string home = home_folder();
  if (home.empty()) return false;
  *out = home + fallback;
  return true;
}

// The character after the prefix must be a separator, or "/usrdata" would count as lying under
// "/usr".
bool under(const std::string& path, const char* root) {
  const std::string prefix(root);
  return path.compare(0, prefix.size(), prefix) == 0 && (path.size() == prefix.size() || path[prefix.size()] == '/');
}

}  // namespace

std::string module_folder() {
  const std::string folder = config().game_folder.empty() ? "." : config().game_folder;
  return utf8_to_cp932(without_closing_slash(absolute(folder)));
}

std::string module_file_name() {
  char exe[PATH_MAX];
  // `readlink` writes no terminating zero, so the name is built from the returned length.
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string name = "advrun";
  if (n > 0) {
    const std::string path(exe, static_cast<size_t>(n));
    name = path.substr(path.find_last_of('/') + 1);
  }
  const std::string folder = module_folder();
  // When the module folder is the root it already ends in "/", and a second one is left out.
  return folder + (folder == "/" ? "" : "/") + utf8_to_cp932(name);
}

// On failure `*path` is left untouched.
bool special_folder(int csidl, std::string* path) {
  std::string folder;
  switch (csidl) {
    case CSIDL_PERSONAL:
      if (!xdg_folder("XDG_DATA_HOME", "/.local/share", &folder)) return false;
      break;
    case CSIDL_APPDATA:
      if (!xdg_folder("XDG_CONFIG_HOME", "/.config", &folder)) return false;
      break;
    case CSIDL_COMMON_APPDATA: folder = "/etc"; break;
    case CSIDL_WINDOWS: folder = "/usr"; break;
    case CSIDL_PROGRAM_FILES: folder = "/opt"; break;
    default: return false;
  }
  *path = utf8_to_cp932(without_closing_slash(folder));
  return true;
}

bool is_under_system_folder(const char* folder) {
  if (!folder || !*folder) return false;
  const std::string path = without_closing_slash(absolute(disk_path(folder)));
  return under(path, "/usr") || under(path, "/opt") || under(path, "/etc");
}

int drive_type(const char* folder) {
  if (!folder || !*folder) return DRIVE_NO_ROOT_DIR;
  struct statvfs st;
  if (statvfs(disk_path(folder).c_str(), &st) != 0) return DRIVE_NO_ROOT_DIR;
  return (st.f_flag & ST_RDONLY) ? DRIVE_CDROM : DRIVE_FIXED;
}

bool can_create_file_in(const char* folder) {
  return folder && *folder && can_create_in_disk_folder(disk_path(folder));
}

void set_save_folder(const char* path) {
  std::lock_guard<std::mutex> lock(g_save_mutex);
  g_save_folder = path ? path : "";
}

// Returns a copy made under the lock, so a later `set_save_folder` cannot change the string a
// caller holds.
std::string save_folder() {
  std::lock_guard<std::mutex> lock(g_save_mutex);
  return g_save_folder;
}

}  // namespace adv::os
