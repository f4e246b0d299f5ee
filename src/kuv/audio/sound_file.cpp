// Sound files read through the platform's search path and decoded by content.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "kuv/audio/pcm.h"
#include "platform/file.h"
#include "platform/log.h"

namespace kuv::audio {
namespace {

bool read_fd(int fd, size_t size, std::vector<uint8_t>& out) {
  out.resize(size);
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::read(fd, out.data() + done, size - done);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Without a file layer (the file family's stand-in answers 0), the name is read as a path.
int read_by_path(const char* name, std::vector<uint8_t>& out) {
  std::string path(name);
  std::replace(path.begin(), path.end(), '\\', '/');
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return -1;
  std::fseek(file, 0, SEEK_END);
  long size = std::ftell(file);
  std::fseek(file, 0, SEEK_SET);
  bool ok = size >= 0 && static_cast<size_t>(size) <= kMaxFileBytes;
  if (ok) {
    out.resize(static_cast<size_t>(size));
    ok = std::fread(out.data(), 1, out.size(), file) == out.size();
  }
  std::fclose(file);
  return ok ? 1 : 0;
}

// 1 read, 0 present but unreadable, -1 absent.
int read_file(const char* name, std::vector<uint8_t>& out) {
  uint32_t info[3] = {};
  const int fd = KuvFileCreate(name, info);
  if (fd == 0) return read_by_path(name, out);
  if (fd < 0) return -1;
  const bool ok = info[2] <= kMaxFileBytes && read_fd(fd, info[2], out);
  ::close(fd);
  return ok ? 1 : 0;
}

}  // namespace

bool load_sound_file(const char* name, Pcm& out) {
  if (!name || !*name) return false;
  std::vector<uint8_t> bytes;
  const int read = read_file(name, bytes);
  if (read < 0) return false;
  std::string error = "read error";
  if (read > 0 && decode_sound(bytes.data(), bytes.size(), out, error)) return true;
  KuvDebugPrintf(KUV_LOG_ERROR, 0, "sound: cannot load %s: %s", name, error.c_str());
  return false;
}

}  // namespace kuv::audio
