// Files and folders over POSIX file descriptors.
#include "os/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "os/path.h"
#include "os/text.h"

namespace adv::os {
namespace {

int open_flags(unsigned access, Disposition disposition) {
  int flags = O_CLOEXEC;
  // Both bits are tested together first, because a read-write request would also satisfy the plain
  // write test below.
  if ((access & kReadWrite) == kReadWrite) flags |= O_RDWR;
  else if (access & kWrite) flags |= O_WRONLY;
  else flags |= O_RDONLY;
  switch (disposition) {
    case Disposition::open_existing: break;
    case Disposition::open_always: flags |= O_CREAT; break;
    case Disposition::create_always: flags |= O_CREAT | O_TRUNC; break;
    case Disposition::create_new: flags |= O_CREAT | O_EXCL; break;
    case Disposition::truncate_existing: flags |= O_TRUNC; break;
  }
  return flags;
}

bool stat_path(const char* path, struct stat* st) { return stat(disk_path(path).c_str(), st) == 0; }

int64_t nanoseconds(const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; }

timespec to_timespec(int64_t ns) {
  timespec t;
  t.tv_sec = static_cast<time_t>(ns / 1000000000);
  t.tv_nsec = static_cast<long>(ns % 1000000000);
  // Division truncates towards zero, so a time before 1970 leaves a negative remainder, which
  // futimens rejects. For -1 ns this gives second -1 and 999999999 ns.
  if (t.tv_nsec < 0) {
    t.tv_nsec += 1000000000;
    --t.tv_sec;
  }
  return t;
}

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Windows wildcard match of one name: "*" any run, "?" one character, ASCII case ignored.
bool wildcard_match(std::string_view pattern, std::string_view name) {
  // As on Windows, "*.*" also matches names without a dot.
  if (pattern == "*.*" || pattern == "*") return true;
  size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || ascii_lower(pattern[p]) == ascii_lower(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      // Remembers the latest star and where its run starts, at first with an empty run. On a later
      // mismatch the run grows by one and matching resumes after the star. For "a*b" and "acbb"
      // the run grows to "c", then to "cb", and the last b matches.
      star = p++;
      resume = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// Splits a CP932 path into its folder part and its last component.
void split_last(std::string_view path, std::string* folder, std::string* last) {
  size_t cut = std::string_view::npos;
  for (size_t i = 0; i < path.size(); ++i) {
    // A two-byte character is skipped whole because its second byte may be 0x5C, the code of a
    // backslash, and would otherwise split the name.
    if (is_sjis_lead(static_cast<unsigned char>(path[i])) && i + 1 < path.size()) {
      ++i;
    } else if (path[i] == '\\' || path[i] == '/') {
      cut = i;
    }
  }
  if (cut == std::string_view::npos) {
    folder->clear();
    *last = std::string(path);
  } else {
    *folder = std::string(path.substr(0, cut == 0 ? 1 : cut));
    *last = std::string(path.substr(cut + 1));
  }
}

// Appends the rest of the file to CONTENTS and closes it; false on a read error.
bool read_and_close(int fd, std::string* contents) {
  char buffer[65536];
  bool ok = true;
  for (;;) {
    const int64_t got = read_file(fd, buffer, sizeof buffer);
    // Bytes read before the error stay in the string, so callers must look at the result and not
    // at the contents alone.
    if (got < 0) ok = false;
    if (got <= 0) break;
    contents->append(buffer, static_cast<size_t>(got));
  }
  close(fd);
  return ok;
}

bool copy_contents(int in, int out) {
  char buffer[65536];
  for (;;) {
    const int64_t got = read_file(in, buffer, sizeof buffer);
    if (got < 0) return false;
    // read_file fills the buffer unless the file ends, so a count of 0 is the end and the copy is
    // complete.
    if (got == 0) return true;
    if (write_file(out, buffer, static_cast<size_t>(got)) != got) return false;
  }
}

}  // namespace

int open_file(const char* path, unsigned access, Disposition disposition) {
  if (!path || !*path) {
    errno = ENOENT;
    return -1;
  }
  const std::string disk = disk_path(path);
  struct stat st;
  // Opening a folder for reading would succeed on POSIX, so folders are refused here with their
  // own error.
  if (stat(disk.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return -1;
  }
  return open(disk.c_str(), open_flags(access, disposition), 0644);
}

void close_file(int fd) {
  if (fd >= 0) close(fd);
}

// Repeats short reads, so a count below size means the end of the file. An error gives -1 even
// when some bytes had already arrived.
int64_t read_file(int fd, void* buffer, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t got = read(fd, static_cast<char*>(buffer) + done, size - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return static_cast<int64_t>(done);
}

int64_t write_file(int fd, const void* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t put = write(fd, static_cast<const char*>(data) + done, size - done);
    if (put < 0 && errno == EINTR) continue;
    // A write that accepts no bytes counts as a failure, since repeating it could loop forever.
    // The result is therefore either the full size or -1.
    if (put <= 0) return -1;
    done += static_cast<size_t>(put);
  }
  return static_cast<int64_t>(done);
}

int64_t seek_file(int fd, int64_t offset, int whence) { return lseek(fd, offset, whence); }

int64_t file_size(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return -1;
  return st.st_size;
}

bool get_file_times(int fd, FileTimes* times) {
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  times->last_access = nanoseconds(st.st_atim);
  times->last_write = nanoseconds(st.st_mtim);
  return true;
}

bool set_file_times(int fd, const FileTimes& times) {
  const timespec both[2] = {to_timespec(times.last_access), to_timespec(times.last_write)};
  return futimens(fd, both) == 0;
}

bool move_file(const char* from, const char* to) {
  const std::string source = disk_path(from);
  const std::string target = disk_path(to);
  // link + unlink refuses an existing target atomically; folders (and file systems without hard
  // links) fall back to a checked rename.
  if (link(source.c_str(), target.c_str()) == 0) {
    if (unlink(source.c_str()) == 0) return true;
    const int saved = errno;
    // The source could not be removed, so the new link is taken away again and the file keeps one
    // name. The first error is saved because this unlink may overwrite errno.
    unlink(target.c_str());
    errno = saved;
    return false;
  }
  // This answer is final: the target exists, also when source and target are the same file. Other
  // link errors go on to the rename.
  if (errno == EEXIST) return false;
  struct stat st;
  // rename would silently replace an existing file, so the target is looked up first. lstat also
  // counts a symbolic link that points nowhere as existing.
  if (lstat(target.c_str(), &st) == 0) {
    errno = EEXIST;
    return false;
  }
  return rename(source.c_str(), target.c_str()) == 0;
}

bool copy_file(const char* from, const char* to, bool fail_if_exists) {
  const int in = open_read(from);
  if (in < 0) return false;
  const int out = open_file(to, kWrite, fail_if_exists ? Disposition::create_new : Disposition::create_always);
  if (out < 0) {
    close(in);
    return false;
  }
  bool ok = copy_contents(in, out);
  FileTimes times;
  // The times are copied after the contents, because writing would set a new modification time.
  // Failing to copy them does not fail the copy.
  if (ok && get_file_times(in, &times)) set_file_times(out, times);
  close(in);
  // Some file systems report a failed write only at close, so its result counts.
  if (close(out) != 0) ok = false;
  return ok;
}

bool delete_file(const char* path) {
  const std::string disk = disk_path(path);
  struct stat st;
  // lstat looks at the entry itself, so a symbolic link to a folder is removed as a link while a
  // real folder is refused.
  if (lstat(disk.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return false;
  }
  return unlink(disk.c_str()) == 0;
}

bool path_exists(const char* path) {
  struct stat st;
  return path && *path && stat_path(path, &st);
}

bool same_file(const char* a, const char* b) {
  struct stat sa, sb;
  // Device and inode together identify a file, so different spellings, symbolic links and hard
  // links to one file compare equal.
  return a && b && *a && *b && stat_path(a, &sa) && stat_path(b, &sb) && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

bool is_directory(const char* path) {
  struct stat st;
  return path && *path && stat_path(path, &st) && S_ISDIR(st.st_mode);
}

bool create_directory(const char* path) {
  if (!path || !*path) return false;
  // Makes one level only: a missing parent or an existing entry gives false.
  return mkdir(disk_path(path).c_str(), 0755) == 0;
}

// Only the last component may hold wildcards. Entries come in the order readdir gives them,
// unsorted, and a search without matches returns false just like a folder that cannot be opened.
bool find_files(const char* pattern, std::vector<FoundEntry>* entries) {
  entries->clear();
  if (!pattern || !*pattern) return false;
  std::string folder, last;
  split_last(pattern, &folder, &last);
  const std::string disk_folder = folder.empty() ? std::string(".") : disk_path(folder);
  // Names on disk are UTF-8, so the pattern is converted once for matching and each found name is
  // converted back to CP932.
  const std::string name_pattern = cp932_to_utf8(last);
  DIR* dir = opendir(disk_folder.c_str());
  if (!dir) return false;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name(entry->d_name);
    if (name == "." || name == ".." || !wildcard_match(name_pattern, name)) continue;
    struct stat st;
    const std::string full = disk_folder + "/" + entry->d_name;
    // stat follows links, so a link to a folder is listed as a folder and a link that leads
    // nowhere is left out.
    if (stat(full.c_str(), &st) != 0) continue;
    FoundEntry found;
    found.name = utf8_to_cp932(name);
    found.directory = S_ISDIR(st.st_mode);
    found.size = st.st_size;
    found.last_write = nanoseconds(st.st_mtim);
    entries->push_back(std::move(found));
  }
  closedir(dir);
  return !entries->empty();
}

bool read_whole_file(const char* path, std::string* contents) {
  const int fd = open_read(path);
  if (fd < 0) return false;
  // Cleared only after the open succeeds, so a file that cannot be opened leaves the caller's
  // string as it was.
  contents->clear();
  return read_and_close(fd, contents);
}

namespace {

// The folder part of a disk path, for opening it ("." for a bare name).
std::string folder_of(const std::string& disk) {
  const size_t cut = disk.find_last_of('/');
  if (cut == std::string::npos) return ".";
  return cut == 0 ? "/" : disk.substr(0, cut);
}

// write_file_atomic's temporary files: NAME + ".XXXXXX" + ".tmp".
constexpr char kTemporarySuffix[] = ".tmp";
constexpr size_t kTemporaryRandom = 6;

bool is_temporary_name(std::string_view name) {
  // The tail is a dot, 6 random characters and ".tmp", 11 in all. For the 19 characters of
  // "save.dat.aB3xY9.tmp" the dot is at index 8 and the random part starts at 9. A name consisting
  // of the tail alone is rejected.
  const size_t tail = kTemporaryRandom + 1 + sizeof kTemporarySuffix - 1;
  if (name.size() <= tail || !name.ends_with(kTemporarySuffix)) return false;
  const std::string_view random = name.substr(name.size() - tail + 1, kTemporaryRandom);
  if (name[name.size() - tail] != '.') return false;
  for (const char c : random)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

void sync_disk_folder(const std::string& disk_folder) {
  const int dir = open(disk_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    // Best effort: a folder that cannot be opened or synced is not reported to the caller.
    fsync(dir);
    close(dir);
  }
}

// Opens the entry itself for an in-place change: never through a symbolic link, never a folder,
// a FIFO or a device (O_NONBLOCK keeps a FIFO from blocking the open).
int open_own(const char* path, int flags) {
  if (!path || !*path) {
    errno = ENOENT;
    return -1;
  }
  const int fd = open(disk_path(path).c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  struct stat st;
  // The check uses the open descriptor, so it describes the very file that will be changed, even
  // if the name is replaced meanwhile.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    // Set after the close, which could overwrite it. It also keeps this case distinct from ENOENT,
    // which read_own_file accepts.
    errno = EINVAL;
    return -1;
  }
  // O_NONBLOCK was needed only for the open, so later reads and writes use a normal blocking
  // descriptor.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace

bool write_disk_file_atomic(const std::string& target, const void* data, size_t size) {
  if (target.empty()) return false;
  // A replaced regular file keeps its permissions; anything else (a new file, a link) gets 0644.
  struct stat old;
  const mode_t mode = lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode) ? (old.st_mode & 07777) : 0644;
  // The temporary file sits beside the target, because rename cannot cross file systems. mkostemps
  // replaces the X characters in this string, so temp then holds the real name.
  std::string temp = target + "." + std::string(kTemporaryRandom, 'X') + kTemporarySuffix;
  const int fd = mkostemps(temp.data(), sizeof kTemporarySuffix - 1, O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = write_file(fd, data, size) == static_cast<int64_t>(size);
  // mkostemps creates the file with mode 0600, so the chosen permissions have to be set
  // explicitly.
  ok = ok && fchmod(fd, mode) == 0;
  // The data must reach the disk before the rename; otherwise a crash could leave the target's
  // name on an incomplete file.
  ok = ok && fsync(fd) == 0;
  if (close(fd) != 0) ok = false;
  ok = ok && rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) {
    const int saved = errno;
    unlink(temp.c_str());
    errno = saved;
    return false;
  }
  sync_disk_folder(folder_of(target));  // makes the rename itself durable
  return true;
}

bool write_file_atomic(const char* path, const void* data, size_t size) {
  if (!path || !*path) return false;
  return write_disk_file_atomic(disk_path(path), data, size);
}

// Do not run this while write_file_atomic is working in the same folder: its live temporary file
// has a matching name and would be removed.
int remove_stale_temporaries(const char* folder) {
  if (!folder || !*folder) return 0;
  const std::string disk = disk_path(folder);
  DIR* dir = opendir(disk.c_str());
  if (!dir) return 0;
  // Names are gathered first so that the folder does not change while readdir is walking it.
  std::vector<std::string> stale;
  while (const dirent* entry = readdir(dir))
    if (is_temporary_name(entry->d_name)) stale.emplace_back(entry->d_name);
  closedir(dir);
  int removed = 0;
  for (const std::string& name : stale) {
    struct stat st;
    const std::string path = disk + "/" + name;
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && unlink(path.c_str()) == 0) ++removed;
  }
  return removed;
}

void sync_folder(const char* folder) {
  if (folder && *folder) sync_disk_folder(disk_path(folder));
}

bool append_own_file(const char* path, const void* data, size_t size) {
  const int fd = open_own(path, O_WRONLY | O_CREAT);
  if (fd < 0) return false;
  bool ok = lseek(fd, 0, SEEK_END) >= 0 && write_file(fd, data, size) == static_cast<int64_t>(size);
  if (close(fd) != 0) ok = false;
  return ok;
}

bool empty_own_file(const char* path) {
  const int fd = open_own(path, O_WRONLY | O_CREAT);
  if (fd < 0) return false;
  // The file is cut only after open_own has accepted it, which is why O_TRUNC is not among the
  // open flags. A missing file is created empty.
  bool ok = ftruncate(fd, 0) == 0;
  if (close(fd) != 0) ok = false;
  return ok;
}

bool read_own_file(const char* path, std::string* contents) {
  contents->clear();
  const int fd = open_own(path, O_RDONLY);
  // A missing file counts as an empty one and succeeds; other open errors fail.
  if (fd < 0) return errno == ENOENT;
  return read_and_close(fd, contents);
}

bool read_own_file_timed(const char* path, std::string* contents, FileTimes* times) {
  contents->clear();
  const int fd = open_own(path, O_RDONLY);
  if (fd < 0) return false;
  // The times are taken before the contents, since reading may update the access time. Here,
  // unlike in read_own_file, a missing file is a failure.
  if (!get_file_times(fd, times)) {
    close(fd);
    return false;
  }
  return read_and_close(fd, contents);
}

bool set_own_file_times(const char* path, const FileTimes& times) {
  // Without O_CREAT a missing file fails instead of being created just to carry the times.
  const int fd = open_own(path, O_WRONLY);
  if (fd < 0) return false;
  const bool ok = set_file_times(fd, times);
  close(fd);
  return ok;
}

bool can_create_in_disk_folder(const std::string& disk) {
  // Creates a nameless file that vanishes at close, so the test is a real creation yet leaves
  // nothing in the folder.
  const int fd = open(disk.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd >= 0) {
    close(fd);
    return true;
  }
  // These errors can mean that O_TMPFILE is not supported, so permissions are asked for instead:
  // creating an entry needs write and search rights on the folder. Other errors are a plain no.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return false;
  return faccessat(AT_FDCWD, disk.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

bool can_create_file(const char* path) {
  if (!path || !*path) return false;
  const std::string target = disk_path(path);
  struct stat st;
  if (stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return false;
  // Asks about the folder and not an existing file's own permissions, which matches
  // write_file_atomic: it replaces the entry by a rename.
  return can_create_in_disk_folder(folder_of(target));
}

}  // namespace adv::os
