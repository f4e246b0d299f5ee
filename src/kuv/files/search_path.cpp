// Lookup of file names in the game folder, its registered folders and archives, confined to
// the game folder and the save folder.
#include "kuv/files/search_path.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "kuv/core/options.h"
#include "kuv/files/file_dialog.h"
#include "kuv/files/files.h"
#include "os/folders.h"
#include "os/path.h"
#include "os/text.h"
#include "platform/file.h"
#include "platform/log.h"

namespace kuv {
namespace {

// Guards g_observer, which one thread may replace while another logs.
std::mutex g_observer_mutex;
std::function<void(int, const std::string&)> g_observer;

std::string resolved(const std::string& path) {
  char buffer[PATH_MAX];
  return realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

// The file system root already ends in a slash, so "/" and "a" give "/a" and not "//a".
std::string join(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

// Walks CP932 parts down from a UTF-8 root, each matched as the file system has it.
bool resolve_under(const std::string& root, const std::vector<std::string>& parts, std::string* path) {
  // The result may still pass through links, so callers run it through resolved() and inside()
  // before use. When a part has no match, *path stays as it was.
  std::string current = root;
  for (const std::string& part : parts) {
    std::string name;
    if (!adv::os::find_in_folder(current, part, &name)) return false;
    current = join(current, name);
  }
  *path = current;
  return true;
}

// Joins with "/", the separator fold_name also produces, so the result can serve as an archive
// key.
std::string joined_name(const std::vector<std::string>& parts) {
  std::string name;
  for (const std::string& part : parts) name += (name.empty() ? "" : "/") + part;
  return name;
}

// Opens a regular file for reading; the size must fit the 32-bit info word.
bool open_loose(const std::string& path, const std::string& cp932_name, FoundFile* found) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // The type and size are taken from the open descriptor, so they belong to the very file that is
  // handed out even if the path changes meanwhile.
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return false;
  }
  if (static_cast<uint64_t>(st.st_size) > UINT32_MAX) {
    close(fd);
    files_log(KUV_LOG_ERROR, "file too large (4 GiB or more): " + cp932_name);
    return false;
  }
  *found = FoundFile{fd, 0, KUV_FILE_LOOSE, static_cast<uint32_t>(st.st_size)};
  return true;
}

}  // namespace

namespace {
// A count and not a flag, so that nested FilesQuiet objects work: logging resumes when the
// outermost one ends.
thread_local int g_quiet = 0;
}  // namespace

FilesQuiet::FilesQuiet() { ++g_quiet; }
FilesQuiet::~FilesQuiet() { --g_quiet; }

void files_log(int level, const std::string& line) {
  if (g_quiet) return;
  // The line goes through "%s" because file names may contain percent signs.
  KuvDebugPrintf(level, 0, "%s", line.c_str());
  std::lock_guard<std::mutex> lock(g_observer_mutex);
  // Runs with g_observer_mutex held, so an observer must not log through files_log or set another
  // observer.
  if (g_observer) g_observer(level, line);
}

void files_set_log_observer(std::function<void(int level, const std::string& line)> observer) {
  std::lock_guard<std::mutex> lock(g_observer_mutex);
  g_observer = std::move(observer);
}

// On false, *parts may still hold the parts found before the "..", so callers must not use it
// then.
bool split_name(const std::string& name, std::vector<std::string>* parts) {
  parts->clear();
  std::string current;
  auto finish = [&]() {
    if (current == "..") return false;
    if (!current.empty() && current != ".") parts->push_back(current);
    current.clear();
    return true;
  };
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    // The second byte of a CP932 character can be 0x5C, the code of "\": the bytes 83 5C are one
    // character. Copying both bytes together keeps such a name whole. A lead byte at the very end
    // has no partner and is taken as a plain character.
    if (adv::os::is_sjis_lead(static_cast<unsigned char>(c)) && i + 1 < name.size()) {
      current.push_back(c);
      current.push_back(name[++i]);
    } else if (c == '\\' || c == '/') {
      if (!finish()) return false;
    } else {
      current.push_back(c);
    }
  }
  // The last part has no separator after it, so it is finished, and checked for "..", here.
  return finish();
}

bool inside(const std::string& path, const std::string& root) {
  if (path.empty() || root.empty()) return false;
  // The general test below would look for a second slash at index 1 and reject "/a".
  if (root == "/") return path[0] == '/';
  // The slash after the prefix keeps out sibling folders: with root "/game", "/game/a" passes,
  // while "/game2/a" fails because index 5 holds "2". The root itself counts as inside.
  return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                          path[root.size()] == '/');
}

// Worked out anew on each call, so a save folder that is set or created later is picked up.
// Without one set it calls game_root(), which locks the search path's mutex, so it must not be
// called with that mutex held.
std::string save_root() {
  std::string folder = adv::os::save_folder();
  if (folder.empty()) return resolved(join(search_path().game_root(), "save"));
  return resolved(adv::os::disk_path(folder));
}

SearchPath& search_path() {
  static SearchPath instance;
  return instance;
}

void SearchPath::start(const std::string& game_folder) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string folder = game_folder.empty() ? "." : game_folder;
  // Keeps the option as given, not resolved, because ensure_started() compares it with the option
  // text.
  started_from_ = game_folder;
  game_root_ = resolved(folder);
  if (game_root_.empty()) {
    files_log(KUV_LOG_ERROR, "game folder not found: " + adv::os::utf8_to_cp932(folder));
    // The service still counts as started, with the unresolved name as root, so the error is not
    // logged again on each lookup.
    game_root_ = folder;
  }
  game_root_cp932_ = adv::os::utf8_to_cp932(game_root_);
  folders_.clear();
  archives_.clear();
  started_ = true;
}

void SearchPath::stop() {
  std::lock_guard<std::mutex> lock(mutex_);
  folders_.clear();
  archives_.clear();
  started_ = false;
}

// Starts from the game folder option when not started, or when the option has changed since (a
// test that moves to another folder without starting the platform).
void SearchPath::ensure_started() {
  const std::string& folder = options().game_folder;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The lock ends with this block because start() takes the same mutex, which is not recursive.
    if (started_ && folder == started_from_) return;
  }
  start(folder);
}

std::string SearchPath::game_root() {
  ensure_started();
  std::lock_guard<std::mutex> lock(mutex_);
  return game_root_;
}

const char* SearchPath::game_root_cp932() {
  ensure_started();
  std::lock_guard<std::mutex> lock(mutex_);
  return game_root_cp932_.c_str();
}

void SearchPath::clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  folders_.clear();
  archives_.clear();
}

// Tries the name as a folder and as an archive independently; one call can register both.
bool SearchPath::add(const char* cp932_name) {
  std::vector<std::string> parts;
  const std::string name = cp932_name ? cp932_name : "";
  if (adv::os::is_absolute_path(name) || !split_name(name, &parts) || parts.empty()) {
    files_log(KUV_LOG_ERROR, "search path refused: \"" + name + "\" is not a name under the game folder");
    return false;
  }
  // Fetched before any lock below, since game_root() locks the mutex itself.
  const std::string root = game_root();
  bool added = false;

  std::string folder;
  if (resolve_under(root, parts, &folder)) {
    folder = resolved(folder);
    struct stat st;
    // Checked after links are resolved, so a link that leads out of the game folder is not
    // registered.
    if (inside(folder, root) && stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      std::lock_guard<std::mutex> lock(mutex_);
      // The game folder is searched first anyway, so it is not listed again. A folder already
      // known keeps its place in the order, and the call still succeeds.
      bool known = folder == game_root_;
      for (const std::string& f : folders_) known = known || f == folder;
      if (!known) folders_.push_back(folder);
      added = true;
    }
  }

  std::vector<std::string> archive_parts = parts;
  // Only the last part gets the suffix: "data/voice" looks for "voice.pac" in "data".
  archive_parts.back() += ".pac";
  std::string archive_path;
  if (resolve_under(root, archive_parts, &archive_path)) {
    archive_path = resolved(archive_path);
    struct stat st;
    if (inside(archive_path, root) && stat(archive_path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        // An archive already registered is not opened a second time. The lock is released before
        // ZipArchive::open, so other lookups need not wait for the disk.
        for (const Archive& a : archives_)
          if (a.zip->path() == archive_path) return true;
      }
      std::string error;
      std::shared_ptr<ZipArchive> zip = ZipArchive::open(archive_path, &error);
      if (!zip) {
        files_log(KUV_LOG_ERROR, "archive not registered: " + name + ".pac: " + error);
        // A bad archive does not undo the folder registered above under the same name.
        return added;
      }
      std::lock_guard<std::mutex> lock(mutex_);
      // Stored without ".pac" and folded, the form open_in_archives() compares with the start of a
      // key.
      archives_.push_back(Archive{ZipArchive::fold_name(joined_name(parts)), std::move(zip)});
      added = true;
    }
  }
  return added;
}

bool SearchPath::open(const char* cp932_name, FoundFile* found) {
  const std::string name = cp932_name ? cp932_name : "";
  if (name.empty()) return false;
  std::vector<std::string> parts;
  // Comes before the absolute branch, so ".." is refused in both kinds of name.
  if (!split_name(name, &parts)) {
    files_log(KUV_LOG_ERROR, "file name refused (\"..\" part): " + name);
    return false;
  }
  ensure_started();
  if (adv::os::is_absolute_path(name)) return open_absolute(name, found);
  if (parts.empty()) return false;
  // Loose files are tried before archives, so a file on disk takes precedence over an archive
  // entry of the same name.
  return open_relative(parts, name, found) || open_in_archives(parts, name, found);
}

bool SearchPath::open_absolute(const std::string& cp932_name, FoundFile* found) {
  // The file the player chose in the last dialog, wherever it is.
  const std::string granted = file_dialog_granted(cp932_name);
  // Opened without the folder checks below, because the player picked this file.
  if (!granted.empty()) return open_loose(granted, cp932_name, found);
  if (cp932_name[0] != '/' && cp932_name[0] != '\\') {  // a Windows drive: never one of ours
    files_log(KUV_LOG_ERROR, "file name refused (outside the game and save folders): " + cp932_name);
    return false;
  }
  const std::string path = resolved(adv::os::disk_path(cp932_name));
  const std::string root = game_root();
  if (path.empty()) {
    // Missing: only say so when it could never have been read anyway.
    const std::string asked = adv::os::disk_path(cp932_name);
    if (!inside(asked, root) && !inside(asked, adv::os::disk_path(adv::os::save_folder())))
      files_log(KUV_LOG_ERROR, "file name refused (outside the game and save folders): " + cp932_name);
    return false;
  }
  // Tests the path with links resolved, so what counts is where the file really lies, not how it
  // was named.
  if (!inside(path, root) && !inside(path, save_root())) {
    files_log(KUV_LOG_ERROR, "file name refused (outside the game and save folders): " + cp932_name);
    return false;
  }
  return open_loose(path, cp932_name, found);
}

bool SearchPath::open_relative(const std::vector<std::string>& parts, const std::string& cp932_name,
                               FoundFile* found) {
  std::vector<std::string> roots;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The game folder goes in first: it is searched first and roots.front() below relies on it.
    // The list is copied so that the lock is free during the search, where save_root() may take it
    // again.
    roots.push_back(game_root_);
    roots.insert(roots.end(), folders_.begin(), folders_.end());
  }
  for (const std::string& root : roots) {
    std::string candidate;
    if (!resolve_under(root, parts, &candidate)) continue;
    const std::string path = resolved(candidate);
    if (path.empty()) continue;
    if (!inside(path, roots.front()) && !inside(path, save_root())) {
      files_log(KUV_LOG_ERROR, "file name refused (leads outside the game folder): " + cp932_name);
      // A refusal in one folder does not end the search; a later folder may hold a file that is
      // allowed.
      continue;
    }
    if (open_loose(path, cp932_name, found)) return true;
  }
  return false;
}

bool SearchPath::open_in_archives(const std::vector<std::string>& parts, const std::string& cp932_name,
                                  FoundFile* found) {
  std::vector<Archive> archives;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The copies share ownership of the archives, so the entries found below stay valid even if
    // another thread calls clear() during the search.
    archives = archives_;
  }
  const std::string key = ZipArchive::fold_name(joined_name(parts));
  for (const Archive& archive : archives) {
    const ZipEntry* entry = archive.zip->find(key);
    // "NAME\entry" also finds the entry of the archive registered as NAME.
    if (!entry && key.size() > archive.name.size() + 1 && key.compare(0, archive.name.size(), archive.name) == 0 &&
        key[archive.name.size()] == '/')
      entry = archive.zip->find(key.substr(archive.name.size() + 1));
    if (!entry) continue;
    OpenedEntry opened;
    std::string error;
    if (!archive.zip->open_entry(*entry, &opened, &error)) {
      files_log(KUV_LOG_ERROR, "archive entry unreadable: " + cp932_name + ": " + error);
      // An unreadable entry does not end the search; an archive registered later may hold a good
      // one.
      continue;
    }
    *found = FoundFile{opened.fd, opened.offset, opened.inflated ? uint32_t{KUV_FILE_INFLATED} : uint32_t{KUV_FILE_STORED},
                       opened.size};
    return true;
  }
  return false;
}

}  // namespace kuv
