// Image files into sprites and back: KuvSpriteLoad and its fast-skip form, colour names, the
// image savers, and the platform's file buffers.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kuv/files/files.h"
#include "kuv/render/codec.h"
#include "kuv/render/preload.h"
#include "kuv/render/store.h"
#include "os/file.h"
#include "platform/file.h"
#include "platform/log.h"
#include "platform/render.h"

using namespace kuv::render;

namespace {

constexpr size_t kMaxFileBytes = size_t{256} << 20;
constexpr size_t kHeadBytes = 64;

std::mutex g_pool_mutex;
std::vector<uint8_t> g_pool;       // GetMemoryPool
uint8_t g_last_head[kHeadBytes];   // KuvGetlpPool: the head of the last file read

void remember_head(const std::vector<uint8_t>& data) {
  std::lock_guard<std::mutex> lock(g_pool_mutex);
  std::memset(g_last_head, 0, kHeadBytes);
  // An empty file has no head (and its vector no data to copy from).
  if (!data.empty()) std::memcpy(g_last_head, data.data(), std::min(kHeadBytes, data.size()));
}

bool read_all(int fd, size_t size, std::vector<uint8_t>& out) {
  out.resize(size);
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::read(fd, out.data() + done, size - done);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Reads a file through the search path; false (silently) when it is not there.
bool read_file(const char* name, std::vector<uint8_t>& out) {
  uint32_t info[3] = {};
  int fd = KuvFileCreate(name, info);
  if (fd >= 0) {
    bool ok = info[2] <= kMaxFileBytes && read_all(fd, info[2], out);
    ::close(fd);
    if (!ok) KuvDebugPrintf(KUV_LOG_ERROR, 0, "image read error [%s]", name);
    if (ok) remember_head(out);
    return ok;
  }
  return false;
}

// The picture of PATH: preloaded, else read and decoded now. Logs as a load does.
bool read_and_decode(const char* path, bool header_only, Image& image) {
  std::string error;
  Preloaded ready;
  if (preload_take(path, ready)) {
    if (!ready.read) {
      KuvDebugPrintf(KUV_LOG_ERROR, 0, "image read error [%s]", path);
      return false;
    }
    {
      std::lock_guard<std::mutex> lock(g_pool_mutex);
      std::memcpy(g_last_head, ready.head, kHeadBytes);
    }
    image = std::move(ready.image);
    error = std::move(ready.error);
    if (ready.decoded) return true;
  } else {
    std::vector<uint8_t> data;
    if (!read_file(path, data)) return false;
    if (decode_image(data.data(), data.size(), header_only, image, error)) return true;
  }
  KuvDebugPrintf(KUV_LOG_ERROR, 0, "image load error [%s]: %s", path, error.c_str());
  return false;
}

// "#AARRGGBB": a filled sprite of the screen's size.
bool colour_name(const char* name, uint32_t& colour) {
  if (!name || name[0] != '#') return false;
  char* end = nullptr;
  unsigned long v = std::strtoul(name + 1, &end, 16);
  colour = static_cast<uint32_t>(v);
  return end != name + 1;
}

KuvHandle load(const char* path, int32_t priority, bool info_only) {
  if (!path) return 0;
  uint32_t colour;
  if (colour_name(path, colour)) {
    KuvHandle h = sprite_create(screen_width(), screen_height(), priority, info_only);
    if (h && !info_only) {
      StoreLock lock(store_mutex());
      if (Sprite* s = sprite_get(h)) std::fill(s->pixels.begin(), s->pixels.end(), colour);
    }
    return h;
  }
  Image image;
  if (!read_and_decode(path, info_only, image)) return 0;
  KuvHandle h = sprite_adopt(std::move(image.pixels), image.width, image.height, priority, info_only);
  if (h && image.cell_width > 0) {
    StoreLock lock(store_mutex());
    if (Sprite* s = sprite_get(h)) {
      set_info_int(*s, KUV_INFO_CELL_WIDTH, image.cell_width);
      set_info_int(*s, KUV_INFO_CELL_HEIGHT, image.cell_height);
      sprite_select_cell(*s, 0, 0);
    }
  }
  return h;
}

enum class Format { Jpeg, Png, Png24 };

int32_t save(KuvHandle sprite, const char* path, Format format) {
  if (!path) return 0;
  std::string name = kuv::files_write_path(path);  // the save folder; logs a refusal
  if (name.empty()) return 0;
  std::vector<uint32_t> pixels;
  int32_t w = 0, h = 0;
  if (!with_sprite(sprite, false, [&](Sprite& s) {
        w = s.width;
        h = s.height;
        pixels.assign(sprite_pixels(s), sprite_pixels(s) + size_t(w) * h);
        return true;
      }))
    return 0;
  std::vector<uint8_t> bytes;
  bool ok = format == Format::Jpeg ? encode_jpeg(pixels.data(), w, h, 90, bytes)
                                   : encode_png(pixels.data(), w, h, format == Format::Png, bytes);
  if (!ok) return 0;
  // Replaced whole: a failed write keeps the old picture, and a link at the name is replaced,
  // never followed out of the save folder.
  if (!adv::os::write_disk_file_atomic(name, bytes.data(), bytes.size())) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "image save error [%s]", path);
    return 0;
  }
  return 1;
}

}  // namespace

namespace kuv::render {

bool read_image_file(const char* name, Image& out, std::string& error) {
  uint32_t info[3] = {};
  const int fd = name ? KuvFileCreate(name, info) : -1;
  if (fd < 0) {
    error = "not found";
    return false;
  }
  std::vector<uint8_t> data;
  const bool read = info[2] <= kMaxFileBytes && read_all(fd, info[2], data);
  ::close(fd);
  if (!read) {
    error = "cannot be read";
    return false;
  }
  return decode_image(data.data(), data.size(), false, out, error);
}

}  // namespace kuv::render

extern "C" {

KuvHandle KuvSpriteLoad(KuvHandle, const char* path, int32_t priority) { return load(path, priority, false); }

int32_t KuvSpritePreload(const char* path) { return path && path[0] != '#' && preload_start(path) ? 1 : 0; }

KuvHandle KuvSpriteInfoCreate(const char* path, int32_t width, int32_t height, int32_t priority) {
  if (!path) return sprite_create(width, height, priority, true);
  return load(path, priority, true);
}

int32_t KuvSpriteSaveTextureToFile(KuvHandle sprite, const char* path) { return save(sprite, path, Format::Jpeg); }
int32_t KuvSpriteSaveTextureToPngFile(KuvHandle sprite, const char* path) { return save(sprite, path, Format::Png); }
int32_t KuvSpriteSaveTextureToPng24File(KuvHandle sprite, const char* path) {
  return save(sprite, path, Format::Png24);
}

// Replaces the sprite's pixels with the picture (top-left aligned, clipped; the rest transparent).
int32_t KuvSpriteLoadTextureToFile(KuvHandle sprite, const char* path) {
  if (!path) return 0;
  Image image;
  if (!read_and_decode(path, false, image)) return 0;
  return with_sprite(sprite, 0, [&](Sprite& s) {
    uint32_t* px = sprite_pixels(s);
    std::fill(px, px + size_t(s.width) * s.height, 0u);
    int32_t w = std::min(s.width, image.width), h = std::min(s.height, image.height);
    for (int32_t y = 0; y < h; ++y)
      std::copy_n(image.pixels.data() + size_t(y) * image.width, w, px + size_t(y) * s.width);
    touch(s, true);
    return 1;
  });
}

void* GetMemoryPool(uint32_t size) {
  constexpr size_t kInitial = size_t{1} << 20;
  std::lock_guard<std::mutex> lock(g_pool_mutex);
  size_t want = std::max<size_t>(size, kInitial);
  if (want > kMaxFileBytes) return nullptr;
  if (g_pool.size() < want) g_pool.resize(want);
  return g_pool.data();
}

const uint8_t* KuvGetlpPool() { return g_last_head; }

}  // extern "C"
