/*
 * Moves whole files between disk and memory through the os layer and folds each failure into a
 * result value, so callers never handle a descriptor.
 */
#include "core/system_file_io.h"

#include <cerrno>
#include <new>

#include "os/file.h"

namespace adv {

FileReadResult ReadWholeFile(const std::string& path, size_t max_size, std::vector<uint8_t>& out) {
  out.clear();
  const int fd = os::open_read(path.c_str());
  // errno is read before any other call can change it; a file that exists but will not open is
  // kError, not kMissing.
  if (fd < 0) return errno == ENOENT ? FileReadResult::kMissing : FileReadResult::kError;
  const int64_t size = os::file_size(fd);
  FileReadResult result = FileReadResult::kOk;
  if (size < 0) {
    result = FileReadResult::kError;
  } else if (static_cast<uint64_t>(size) > max_size) {
    result = FileReadResult::kTooLarge;
  } else {
    try {
      out.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
      result = FileReadResult::kNoMemory;
    }
  }
  if (result == FileReadResult::kOk) {
    const int64_t read = os::read_file(fd, out.data(), out.size());
    // A short read still counts as kOk: out shrinks to the bytes that arrived, so its size is the
    // true length.
    if (read < 0) result = FileReadResult::kError;
    else out.resize(static_cast<size_t>(read));
  }
  os::close_file(fd);
  if (result != FileReadResult::kOk) out.clear();
  return result;
}

bool WriteFileAtomic(const std::string& path, const uint8_t* data, size_t size) {
  return os::write_file_atomic(path.c_str(), data, size);
}

std::string JoinEnginePath(const std::string& folder, const char* name) {
  return folder + "\\" + name;
}

}  // namespace adv
