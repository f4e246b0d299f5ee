/*
 * Finds out what a path is, creates a chain of folders and copies the module's folder, all through
 * the adv::os calls. The chain is made from the root down, one prefix per level, and stops at the
 * first level that fails; levels made before it stay.
 */
#include "util/path.h"

#include <cstring>
#include <string>
#include <vector>

#include "os/file.h"
#include "os/folders.h"
#include "util/sjis.h"

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

// Creates one level unless it is there as a directory already.
bool make_level(const std::string& prefix) {
  return adv::os::create_directory(prefix.c_str()) || adv::os::is_directory(prefix.c_str());
}

}  // namespace

int AdvPathKind(const char* path) {
  std::vector<adv::os::FoundEntry> entries;
  if (!path || !adv::os::find_files(path, &entries) || entries.empty()) return 0;
  return entries.front().directory ? 2 : 1;
}

int AdvCreateDirectoryChain(const char* path) {
  if (!path) return 0;
  const size_t length = strnlen(path, ADV_PATH_BYTES + 1);
  if (length > ADV_PATH_BYTES || length == 0 || !is_separator(path[0])) return 0;
  size_t i = 1;
  while (i < length) {
    // For /a/b the prefixes are /a here and /a/b after the loop. Two-byte characters are stepped
    // over whole, since a Shift-JIS trail byte can equal the backslash.
    if (is_separator(path[i])) {
      if (!make_level(std::string(path, i))) return 0;
      ++i;
    } else {
      // A lead byte at the very end stays whole.
      i += AdvIsSjisLead(static_cast<uint8_t>(path[i])) && i + 1 < length ? 2 : 1;
    }
  }
  if (!is_separator(path[length - 1]) && !make_level(std::string(path, length))) return 0;
  return 1;
}

char* AdvModuleFolder(char* dst, size_t capacity) {
  if (capacity == 0) return dst;
  const std::string folder = adv::os::module_folder();
  const size_t n = folder.size() < capacity - 1 ? folder.size() : capacity - 1;
  std::memcpy(dst, folder.data(), n);
  dst[n] = 0;
  return dst;
}
