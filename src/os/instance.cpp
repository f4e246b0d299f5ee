// The single-instance lock over flock.
#include "os/instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "os/config.h"
#include "os/text.h"

namespace adv::os {
namespace {

// The product name as a file-name part: no separators or control characters, bounded length.
std::string file_part(const char* product) {
  std::string name = cp932_to_utf8(product ? product : "");
  for (char& c : name)
    if (c == '/' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '_';
  if (name.empty() || name == "." || name == "..") name = "game";
  if (name.size() > 200) name.resize(200);
  return name;
}

bool is_folder(const char* path) {
  struct stat st;
  return path && path[0] == '/' && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

std::string lock_path(const char* product) {
  const std::string name = file_part(product);
  if (!config().lock_folder.empty()) return config().lock_folder + "/advrt-" + name + ".lock";
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  if (is_folder(runtime)) return std::string(runtime) + "/advrt-" + name + ".lock";
  // /tmp is shared: the user id keeps one user's lock from blocking another.
  return "/tmp/advrt-" + std::to_string(getuid()) + "-" + name + ".lock";
}

}  // namespace

int instance_lock_acquire(const char* product) {
  const std::string path = lock_path(product);
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    log_line(0, "single-instance lock: cannot open " + utf8_to_cp932(path) + ": " + std::strerror(errno));
    return -1;
  }
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    const int saved = errno;
    close(fd);
    if (saved == EWOULDBLOCK) return kInstanceHeldElsewhere;
    log_line(0, "single-instance lock: cannot lock " + utf8_to_cp932(path) + ": " + std::strerror(saved));
    return -1;
  }
  return fd;
}

void instance_lock_release(int lock) {
  if (lock >= 0) close(lock);  // closing the description frees the flock
}

}  // namespace adv::os
