#include "script/script_paths.h"

#include <limits.h>
#include <stdlib.h>

#include <string_view>
#include <vector>

#include "os/path.h"
#include "os/text.h"
#include "platform/file.h"
#include "platform/file_dialog.h"
#include "platform/log.h"
#include "save/save_folder.h"

namespace {

constexpr size_t kGrantedPathSize = 520;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The parts of a CP932 path between separators ("" and "." dropped); the byte after a lead byte
// is never a separator. False when a part is "..".
bool SplitParts(std::string_view path, std::vector<std::string>* parts) {
  std::string part;
  auto flush = [&]() {
    if (part == "..") return false;
    if (!part.empty() && part != ".") parts->push_back(part);
    part.clear();
    return true;
  };
  for (size_t i = 0; i < path.size(); ++i) {
    const char c = path[i];
    if (adv::os::is_sjis_lead(static_cast<unsigned char>(c)) && i + 1 < path.size()) {
      part += c;
      part += path[++i];
    } else if (IsSeparator(c)) {
      if (!flush()) return false;
    } else {
      part += c;
    }
  }
  return flush();
}

bool IsDrivePath(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

std::string Resolved(const std::string& disk) {
  char buffer[PATH_MAX];
  return realpath(disk.c_str(), buffer) ? std::string(buffer) : std::string();
}

bool Inside(const std::string& path, const std::string& root) {
  if (root == "/") return true;
  return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                          path[root.size()] == '/');
}

// The tail of NAME's parts below ROOT's parts when NAME is absolute and lies under ROOT (ASCII
// case ignored); false otherwise.
bool TailBelow(std::string_view name, const std::string& root, std::vector<std::string>* tail) {
  std::vector<std::string> name_parts, root_parts;
  if (!SplitParts(name, &name_parts) || !SplitParts(root, &root_parts)) return false;
  if (name_parts.size() < root_parts.size()) return false;
  for (size_t i = 0; i < root_parts.size(); ++i) {
    if (!adv::os::sjis_equal_ignore_case(name_parts[i], root_parts[i])) return false;
  }
  tail->assign(name_parts.begin() + static_cast<std::ptrdiff_t>(root_parts.size()), name_parts.end());
  return true;
}

std::string Joined(const std::string& root, const std::vector<std::string>& tail) {
  std::string path = root;
  for (const std::string& part : tail) path += "/" + part;
  return path;
}

// ROOT joined with TAIL when the folder that holds the result exists and lies inside ROOT on
// disk (symbolic links followed); else empty.
std::string Confined(const std::string& root, const std::vector<std::string>& tail) {
  const std::string disk_root = Resolved(adv::os::disk_path(root));
  if (disk_root.empty()) return "";
  std::vector<std::string> folder_parts(tail.begin(), tail.empty() ? tail.end() : tail.end() - 1);
  const std::string folder = Resolved(adv::os::disk_path(Joined(root, folder_parts)));
  if (folder.empty() || !Inside(folder, disk_root)) return "";
  const std::string path = Joined(root, tail);
  // The entry itself may be a link that leads outside.
  const std::string target = Resolved(adv::os::disk_path(path));
  if (!target.empty() && !Inside(target, disk_root)) return "";
  return path;
}

std::string Refused(const char* name) {
  if (name && *name) KuvDebugPrintf(KUV_LOG_ERROR, 0, "file name refused [%s]", name);
  return "";
}

// NAME confined to one of ROOTS (the first is the root of relative names). A name that is only
// a root itself is accepted when ALLOW_ROOT is set.
std::string Target(const char* name, const std::vector<std::string>& roots, bool allow_root) {
  if (!name || !*name || roots.empty() || roots.front().empty()) return Refused(name);
  const std::string_view text(name);
  if (IsDrivePath(text)) return Refused(name);
  std::vector<std::string> tail;
  if (IsSeparator(text.front())) {
    for (const std::string& root : roots) {
      if (root.empty() || !TailBelow(text, root, &tail)) continue;
      if (tail.empty() && !allow_root) break;
      const std::string path = Confined(root, tail);
      if (!path.empty()) return path;
    }
    return Refused(name);
  }
  if (!SplitParts(text, &tail) || (tail.empty() && !allow_root)) return Refused(name);
  const std::string path = Confined(roots.front(), tail);
  return path.empty() ? Refused(name) : path;
}

// The file the player chose in the last file dialog, when NAME names it; its disk form must be
// that very file (a name that exists only in another case is another file).
bool IsChosenFile(const char* name, std::string* path) {
  char granted[kGrantedPathSize];
  if (!name || KuvFileDialogGrant(granted, sizeof granted) <= 0) return false;
  if (!adv::os::same_absolute_path(name, granted)) return false;
  if (adv::os::disk_path(granted) != adv::os::exact_disk_path(granted)) return false;
  *path = granted;
  return true;
}

}  // namespace

std::string AdvSaveFolderTarget(const char* name) {
  std::string chosen;
  if (IsChosenFile(name, &chosen)) return chosen;
  return Target(name, {std::string(AdvSaveFolderPath)}, false);
}

std::string AdvReadableTarget(const char* name) {
  std::string chosen;
  if (IsChosenFile(name, &chosen)) return chosen;
  const char* game = KuvGetFilePath();
  return Target(name, {game ? std::string(game) : std::string(), std::string(AdvSaveFolderPath)}, true);
}
