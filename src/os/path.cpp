// Windows-style CP932 paths resolved on a POSIX file system.
#include "os/path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "os/text.h"

namespace adv::os {
namespace {

// Maps CP932 paths with either separator to UTF-8 paths on disk. A path is split into CP932
// components first and each one is converted afterwards, because the second byte of a double-byte
// character can equal "\". disk_path tries the path as spelled and walks the folders only when
// that fails, using each name from find_in_folder to build the folder for the next lookup.
// exact_disk_path and same_absolute_path work on the text alone through absolute_parts and do not
// look at the disk.
bool is_separator(char c) { return c == '\\' || c == '/'; }

// Splits at "\" and "/", never at the trail byte of a double-byte character; drops empty parts.
std::vector<std::string> split_components(std::string_view path) {
  std::vector<std::string> parts;
  std::string current;
  for (size_t i = 0; i < path.size(); ++i) {
    const char c = path[i];
    // The pair is taken whole before the separator test: in 0x83 0x5C the second byte equals "\"
    // but belongs to the character. A lead byte at the very end has no partner and is kept as an
    // ordinary byte.
    if (is_sjis_lead(static_cast<unsigned char>(c)) && i + 1 < path.size()) {
      current.push_back(c);
      current.push_back(path[++i]);
    } else if (is_separator(c)) {
      if (!current.empty()) parts.push_back(std::move(current));
      // A moved-from string has an unspecified value, so it is cleared before the next part is
      // collected.
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  if (!current.empty()) parts.push_back(std::move(current));
  return parts;
}

bool exists(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a symbolic link counts as existing even when its target is
  // missing.
  return lstat(path.c_str(), &st) == 0;
}

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// UTF-8 names: ASCII letters fold, every other byte compares exactly.
bool utf8_equal_ignore_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

std::string join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

}  // namespace

bool find_in_folder(const std::string& folder, std::string_view name, std::string* found) {
  const std::string utf8 = cp932_to_utf8(name);
  // The exact spelling wins without reading the folder, whatever other spellings lie beside it.
  if (exists(join(folder, utf8))) {
    *found = utf8;
    return true;
  }
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return false;
  // readdir gives entries in no defined order, so the matches are gathered first; taking the
  // smallest by byte value makes the choice repeatable, "A.txt" before "a.txt".
  std::vector<std::string> matches;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view disk(entry->d_name);
    if (disk == "." || disk == "..") continue;
    if (utf8_equal_ignore_case(disk, utf8) || sjis_equal_ignore_case(disk, name)) matches.emplace_back(disk);
  }
  closedir(dir);
  if (matches.empty()) return false;
  // Several names may differ only in case here; take one by a fixed rule.
  *found = *std::min_element(matches.begin(), matches.end());
  return true;
}

bool is_absolute_path(std::string_view path) {
  if (!path.empty() && is_separator(path[0])) return true;
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

namespace {

// The parts of an absolute path without empty and "." parts; false when it is not absolute or
// has a ".." part.
bool absolute_parts(std::string_view path, std::vector<std::string>* parts) {
  if (path.empty() || !is_separator(path[0])) return false;
  for (std::string& part : split_components(path)) {
    // On false, parts may already hold the components before the "..", so callers must discard it.
    if (part == "..") return false;
    if (part != ".") parts->push_back(std::move(part));
  }
  return true;
}

}  // namespace

bool same_absolute_path(std::string_view name, std::string_view path) {
  std::vector<std::string> a, b;
  return absolute_parts(name, &a) && absolute_parts(path, &b) && a == b;
}

std::string exact_disk_path(std::string_view cp932_path) {
  std::vector<std::string> parts;
  if (!absolute_parts(cp932_path, &parts)) return "";
  std::string whole = "/";
  for (const std::string& part : parts) whole = join(whole, cp932_to_utf8(part));
  return whole;
}

std::string disk_path(std::string_view cp932_path) {
  const std::vector<std::string> parts = split_components(cp932_path);
  const bool absolute = !cp932_path.empty() && is_separator(cp932_path[0]);
  std::string whole = absolute ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) whole = join(whole, cp932_to_utf8(parts[i]));
  // Without parts the path was empty or held only separators: "" gives "." and "\" gives "/".
  if (parts.empty() || exists(whole)) return whole.empty() ? std::string(".") : whole;

  std::string result = absolute ? "/" : "";
  bool searching = true;
  for (const std::string& part : parts) {
    std::string name;
    // Once a component matches nothing, those below it cannot be on disk either, so they are only
    // converted. With a folder "/data" that has no "new", "\Data\new\a.txt" gives
    // "/data/new/a.txt".
    if (part == "." || part == ".." || !searching || !find_in_folder(result, part, &name)) {
      name = cp932_to_utf8(part);
      if (part != "." && part != "..") searching = false;
    }
    result = join(result, name);
  }
  return result;
}

}  // namespace adv::os
