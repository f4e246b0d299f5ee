// Files and folders over POSIX file descriptors (paths are CP932, see os/path.h). Each function
// reports failure by its return value (-1, false or an empty result) and sets errno.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace adv::os {

// How open_file treats an existing or missing file (the CreateFileA dispositions).
enum class Disposition {
  open_existing,   // fails when missing
  open_always,     // created when missing, kept as it is otherwise
  create_always,   // created when missing, emptied otherwise
  create_new,      // fails when it exists
  truncate_existing,  // fails when missing, emptied otherwise
};
enum Access : unsigned { kRead = 1, kWrite = 2, kReadWrite = 3 };

// Returns an fd positioned at 0, or -1. Files are created with mode 0644 (less the umask).
int open_file(const char* path, unsigned access, Disposition disposition);
inline int open_read(const char* path) { return open_file(path, kRead, Disposition::open_existing); }
void close_file(int fd);

// Whole transfers: retry on EINTR and short counts; the number of bytes moved, -1 on error.
int64_t read_file(int fd, void* buffer, size_t size);
int64_t write_file(int fd, const void* data, size_t size);
// whence: SEEK_SET, SEEK_CUR or SEEK_END. The new position, or -1.
int64_t seek_file(int fd, int64_t offset, int whence);
int64_t file_size(int fd);

// File times as nanoseconds since 1970-01-01 UTC.
struct FileTimes {
  int64_t last_access = 0;
  int64_t last_write = 0;
};
bool get_file_times(int fd, FileTimes* times);
bool set_file_times(int fd, const FileTimes& times);

// MoveFileA: fails when the destination exists. CopyFileA: fail_if_exists as Windows has it.
bool move_file(const char* from, const char* to);
bool copy_file(const char* from, const char* to, bool fail_if_exists);
bool delete_file(const char* path);         // a file, never a folder
bool path_exists(const char* path);
// True when both paths exist and name the same file (hard links of one file included).
bool same_file(const char* a, const char* b);
bool is_directory(const char* path);
bool create_directory(const char* path);    // one level; fails when it exists already

// FindFirstFileA: the entries of a folder matching a pattern whose last component may hold "*"
// and "?" (ASCII case ignored; "*.*" matches every name). "." and ".." are never listed. Names
// are CP932. Returns false when nothing matches or the folder cannot be read.
struct FoundEntry {
  std::string name;
  bool directory = false;
  int64_t size = 0;
  int64_t last_write = 0;   // nanoseconds since 1970-01-01 UTC
};
bool find_files(const char* pattern, std::vector<FoundEntry>* entries);

// Reads a whole file; false when it cannot be opened or read.
bool read_whole_file(const char* path, std::string* contents);

// Replaces a file whole: writes a temporary file "NAME.XXXXXX.tmp" in the same folder, flushes
// it to disk and renames it over the old one, so that a failure or a crash leaves the old file as
// it was. The rename replaces the folder's own entry: a symbolic link at PATH is replaced, never
// followed.
bool write_file_atomic(const char* path, const void* data, size_t size);
// The same for a UTF-8 disk path.
bool write_disk_file_atomic(const std::string& disk_path, const void* data, size_t size);
// Removes the temporary files of write_file_atomic that a run killed in the middle of a write left
// in FOLDER (not in its subfolders). Only for a folder no other process writes into. The number
// removed.
int remove_stale_temporaries(const char* folder);
// Makes the entries of a folder (renames, links, removals) durable.
void sync_folder(const char* folder);

// Changing a file in place, on the folder's own entry, never a link's target: a symbolic link at
// PATH fails (ELOOP), and so does anything that is no regular file (EINVAL).
// Appends DATA, creating the file when it is missing.
bool append_own_file(const char* path, const void* data, size_t size);
// Empties the file, creating it when it is missing.
bool empty_own_file(const char* path);
// Reads the file whole; a missing file reads as empty.
bool read_own_file(const char* path, std::string* contents);
// Reads the file whole with its times, both from the one open; a missing file fails.
bool read_own_file_timed(const char* path, std::string* contents, FileTimes* times);
// Sets the file's times.
bool set_own_file_times(const char* path, const FileTimes& times);
// Whether a file could be created (or replaced) at PATH, as CreateFileA with CREATE_ALWAYS would
// be: its folder exists and takes new files, and no folder stands in its place.
bool can_create_file(const char* path);
// The same test for a folder already in its on-disk form (see can_create_file_in).
bool can_create_in_disk_folder(const std::string& disk_folder);

}  // namespace adv::os
