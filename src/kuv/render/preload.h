// Pictures read and decoded ahead of their load on the renderer's worker threads
// (KuvSpritePreload), taken by the load of the same name.
#pragma once
#include <cstdint>
#include <string>

#include "kuv/render/codec.h"

namespace kuv::render {

struct Preloaded {
  bool read = false;          // the file's bytes could be read
  uint8_t head[64] = {};      // the first bytes of the file (zero past its end)
  bool decoded = false;
  Image image;
  std::string error;          // why it did not decode
};

// Opens PATH and queues its reading and decoding; false when there is no such file. Without
// worker threads nothing is queued (the load reads the file itself).
bool preload_start(const char* path);
// The picture preloaded for PATH, the oldest first: waits for a worker that is decoding it, or
// decodes it here when none has begun. False when none is held.
bool preload_take(const char* path, Preloaded& out);
// Drops every preloaded picture (the workers must be stopped).
void preload_stop();

}  // namespace kuv::render
