// Pictures read and decoded ahead of their load. A preload opens the file at once (so the caller
// knows it is there) and queues the reading and decoding for a worker; the load of the same name
// takes the oldest preload of it, unless the file on disk has changed since (then the load reads
// it again, as it would have without the preload). Preloads nobody takes are dropped, the oldest
// first, once more than kMaxHeld are held or their pixels pass kMaxBytes.
#include "kuv/render/preload.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>

#include "kuv/files/files.h"
#include "kuv/render/workers.h"
#include "platform/file.h"

namespace kuv::render {
namespace {

constexpr size_t kMaxHeld = 160;
constexpr size_t kMaxBytes = size_t{1} << 30;
constexpr size_t kMaxFileBytes = size_t{256} << 20;

enum class State { Queued, Running, Done };

// What tells a loose file's content apart: a file replaced or rewritten shows another.
struct Identity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified = {};
  bool operator==(const Identity& o) const {
    return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec &&
           modified.tv_nsec == o.modified.tv_nsec;
  }
};

Identity identity_of(int fd) {
  struct stat st = {};
  if (::fstat(fd, &st) != 0) return {};
  return {st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

// Whether PATH still names the loose file of IDENTITY (archive entries cannot change under a
// registered archive).
bool unchanged(const char* path, uint32_t kind, const Identity& identity) {
  if (kind != 0) return true;
  uint32_t info[3] = {};
  const int fd = KuvFileCreate(path, info);
  if (fd < 0) return false;
  const bool same = info[1] == 0 && identity_of(fd) == identity;
  ::close(fd);
  return same;
}

struct Entry {
  std::string path;
  int fd = -1;
  size_t size = 0;
  uint32_t kind = 0;  // the open record's kind: 0 a loose file
  Identity identity;
  State state = State::Queued;
  Preloaded result;
};

struct Store {
  std::mutex mutex;
  std::condition_variable done;
  std::deque<std::shared_ptr<Entry>> held;  // oldest first
};

Store& store() {
  static Store s;
  return s;
}

bool read_all(int fd, size_t size, std::vector<uint8_t>& out) {
  out.resize(size);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, out.data() + done, size - done);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Reads and decodes an entry this thread has claimed (state Running), then marks it done.
void decode(Entry& e) {
  std::vector<uint8_t> data;
  e.result.read = e.size <= kMaxFileBytes && read_all(e.fd, e.size, data);
  ::close(e.fd);
  e.fd = -1;
  if (e.result.read) {
    std::memcpy(e.result.head, data.data(), std::min(sizeof e.result.head, data.size()));
    e.result.decoded = decode_image(data.data(), data.size(), false, e.result.image, e.result.error);
  }
  Store& s = store();
  std::lock_guard<std::mutex> lock(s.mutex);
  e.state = State::Done;
  s.done.notify_all();
}

// Claims a queued entry for this thread (the store's lock held); false when another has it.
bool claim(Entry& e) {
  if (e.state != State::Queued) return false;
  e.state = State::Running;
  return true;
}

size_t held_bytes(const Store& s) {
  size_t bytes = 0;
  for (const auto& e : s.held) bytes += e->result.image.pixels.size() * 4;
  return bytes;
}

// Forgets the oldest entries beyond the limits; a queued one closes its file.
void trim(Store& s) {
  while (!s.held.empty() && (s.held.size() > kMaxHeld || held_bytes(s) > kMaxBytes)) {
    std::shared_ptr<Entry> e = s.held.front();
    s.held.pop_front();
    if (claim(*e)) ::close(e->fd);
  }
}

// Whether the file begins with the signature of a PNG, JPEG or BMP picture (a movie, or a TGA,
// which has none, is not preloaded); read without moving the file's position.
bool looks_like_a_picture(int fd, size_t size) {
  uint8_t head[8] = {};
  const off_t at = ::lseek(fd, 0, SEEK_CUR);
  const ssize_t n = at < 0 ? -1 : ::pread(fd, head, std::min(sizeof head, size), at);
  if (n <= 0) return false;
  const ImageKind kind = detect_image(head, static_cast<size_t>(n));
  return kind == ImageKind::Png || kind == ImageKind::Jpeg || kind == ImageKind::Bmp;
}

}  // namespace

bool preload_start(const char* path) {
  if (!path) return false;
  uint32_t info[3] = {};
  int fd = -1;
  {
    FilesQuiet quiet;  // the load itself reports a refused or damaged file
    fd = KuvFileCreate(path, info);
  }
  if (fd < 0) return false;
  if (!looks_like_a_picture(fd, info[2])) {
    ::close(fd);
    return true;
  }
  auto e = std::make_shared<Entry>();
  e->path = path;
  e->fd = fd;
  e->size = info[2];
  e->kind = info[1];
  e->identity = identity_of(fd);
  Store& s = store();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.held.push_back(e);
    trim(s);
  }
  const bool queued = workers_post([e] {
    {
      std::lock_guard<std::mutex> lock(store().mutex);
      if (!claim(*e)) return;
    }
    decode(*e);
  });
  if (!queued) {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.held.erase(std::remove(s.held.begin(), s.held.end(), e), s.held.end());
    if (claim(*e)) ::close(e->fd);
  }
  return true;
}

bool preload_take(const char* path, Preloaded& out) {
  if (!path) return false;
  Store& s = store();
  std::unique_lock<std::mutex> lock(s.mutex);
  const auto it = std::find_if(s.held.begin(), s.held.end(), [&](const auto& e) { return e->path == path; });
  if (it == s.held.end()) return false;
  std::shared_ptr<Entry> e = *it;
  s.held.erase(it);
  lock.unlock();
  if (!unchanged(path, e->kind, e->identity)) {
    lock.lock();
    if (claim(*e)) ::close(e->fd);
    return false;
  }
  lock.lock();
  if (claim(*e)) {
    lock.unlock();
    decode(*e);
    lock.lock();
  }
  s.done.wait(lock, [&] { return e->state == State::Done; });
  out = std::move(e->result);
  return true;
}

void preload_stop() {
  Store& s = store();
  std::lock_guard<std::mutex> lock(s.mutex);
  for (const auto& e : s.held)
    if (claim(*e)) ::close(e->fd);
  s.held.clear();
}

}  // namespace kuv::render
