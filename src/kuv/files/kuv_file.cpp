// The file family of the platform functions, over the search path.
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>

#include "kuv/core/options.h"
#include "kuv/files/file_dialog.h"
#include "kuv/files/files.h"
#include "kuv/files/search_path.h"
#include "os/folders.h"
#include "os/path.h"
#include "os/text.h"
#include "platform/file.h"
#include "platform/log.h"

namespace kuv {
namespace {

// Gives the real path with links and dot parts worked out, so that inside() can compare by prefix;
// "" when realpath fails, for instance because some part does not exist.
std::string resolved(const std::string& path) {
  char buffer[PATH_MAX];
  return realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

}  // namespace

void files_start() {
  search_path().start(options().game_folder);
}

void files_stop() { search_path().stop(); }

std::string files_write_path(const char* cp932_name) {
  const std::string name = cp932_name ? cp932_name : "";
  // The file the player chose in the last dialog, wherever it is.
  const std::string granted = file_dialog_granted(name);
  // Returned ahead of the name and folder checks below, so a chosen file may lie outside the save
  // folder.
  if (!granted.empty()) return granted;
  std::vector<std::string> parts;
  // A null or empty name ends here, since it splits into no parts; absolute names are also refused
  // for a ".." part.
  if (!split_name(name, &parts) || parts.empty()) {
    files_log(KUV_LOG_ERROR, "file name refused for writing: " + name);
    return "";
  }
  const std::string root = save_root();
  if (root.empty()) {
    files_log(KUV_LOG_ERROR, "no save folder to write into: " + name);
    return "";
  }
  std::string path;
  if (adv::os::is_absolute_path(name)) {
    path = adv::os::disk_path(name);
  } else {
    std::string relative;
    // Rebuilt from the cleaned parts, so "a/./b" is appended to the root as "\a\b".
    for (const std::string& part : parts) relative += "\\" + part;
    path = adv::os::disk_path(adv::os::utf8_to_cp932(root) + relative);
  }
  // The folder the file goes into must exist and lie inside the save folder.
  const size_t cut = path.find_last_of('/');
  // The file itself may not exist yet and realpath would fail on it, so the folder is what gets
  // resolved and checked.
  const std::string folder = resolved(cut == 0 ? "/" : path.substr(0, cut));
  if (folder.empty()) {
    files_log(KUV_LOG_ERROR, "file name refused for writing (no such folder): " + name);
    return "";
  }
  if (!inside(folder, root)) {
    files_log(KUV_LOG_ERROR, "file name refused for writing (outside the save folder): " + name);
    return "";
  }
  return (folder == "/" ? "" : folder) + path.substr(cut);
}

}  // namespace kuv

// On success the descriptor belongs to the caller; on failure info is left untouched.
extern "C" int KuvFileCreate(const char* name, uint32_t* info) {
  kuv::FoundFile found;
  if (!name || !kuv::search_path().open(name, &found)) return -1;
  if (info) {
    info[0] = found.offset;
    info[1] = found.kind;
    info[2] = found.size;
  }
  return found.fd;
}

// Offsets count from the start of the file's own data, which for a stored archive entry lies
// inside the archive. With info offset 1000 and size 50, offset 10 seeks to 1010 and returns 10;
// 50 is accepted as the end and 51 gives -1.
extern "C" int32_t KuvFileSetFilePointer(int fd, const uint32_t* info, int32_t offset) {
  if (fd < 0 || offset < 0) return -1;
  // 64-bit, because a 32-bit base plus the offset could overflow.
  int64_t base = 0, size = 0;
  if (info) {
    base = info[0];
    size = info[2];
  } else {
    struct stat st;
    if (fstat(fd, &st) != 0) return -1;
    size = st.st_size;
  }
  if (offset > size) return -1;
  if (lseek(fd, base + offset, SEEK_SET) < 0) return -1;
  return offset;
}

extern "C" const char* KuvGetFilePath(void) { return kuv::search_path().game_root_cp932(); }

extern "C" int KuvSystemPathInit(void) {
  kuv::files_start();
  return 1;
}

extern "C" void KuvSystemPathUninit(void) { kuv::files_stop(); }

extern "C" int KuvSystemPathSet(const char* name) { return kuv::search_path().add(name) ? 1 : 0; }

extern "C" void KuvSystemPathClear(void) { kuv::search_path().clear(); }

extern "C" void KuvFileSetSaveFolder(const char* path) { adv::os::set_save_folder(path); }
