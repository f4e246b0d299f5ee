/*
 * Turns a base name into a sprite handle by walking one table of extensions and stopping at the
 * first loader that returns a non-zero handle. A name starting with "#" leaves that path early and
 * becomes a painted sprite. Under fast skip both paths build information blocks instead of loading
 * or painting. Preloading walks the same table in the same order, so it settles on the file a
 * later load would try first. The unlocked variant wraps the plain load and gives up the render
 * lock meanwhile.
 */
#include "graphics/sprite_load.h"

#include <cstdio>
#include <cstring>

#include "platform/log.h"
#include "platform/render.h"
#include "platform/sprite.h"
#include "platform/task.h"
#include "platform/thread.h"
#include "script/interpreter.h"
#include "util/number_text.h"

namespace {

using LoadFn = KuvHandle (*)(KuvHandle renderer, const char* path, int32_t priority);
using InfoFn = KuvHandle (*)(const char* path, int32_t width, int32_t height, int32_t priority);

struct LoaderRow {
  const char* extension;
  LoadFn load;
  InfoFn info;
};

KuvHandle LoadSprite(KuvHandle r, const char* p, int32_t pri) { return KuvSpriteLoad(r, p, pri); }
KuvHandle LoadMovie(KuvHandle r, const char* p, int32_t pri) { return KuvMSpriteLoad(r, p, pri); }
KuvHandle InfoSprite(const char* p, int32_t w, int32_t h, int32_t pri) { return KuvSpriteInfoCreate(p, w, h, pri); }
KuvHandle InfoMovie(const char* p, int32_t w, int32_t h, int32_t pri) { return KuvMSpriteInfoCreate(p, w, h, pri); }

// Order is priority: for "bg01" the path "bg01.pgd" is tried before "bg01.png", and later rows are
// reached only when the earlier ones give 0.
const LoaderRow kLoaders[] = {
    {".pgd", LoadSprite, InfoSprite}, {".mpg", LoadMovie, InfoMovie},
    {".tga", LoadSprite, InfoSprite}, {".bmp", LoadSprite, InfoSprite},
    {".png", LoadSprite, InfoSprite}, {".jpg", LoadSprite, InfoSprite},
};

// Either of bits 4 and 5 is enough; other skip bits do not count here.
bool FastSkip() { return (isAdvSkipIs() & 0x30) != 0; }

uint32_t ColourSprite(const char* hex, int32_t width, int32_t height, int32_t priority) {
  const uint32_t colour = AdvParseHex(hex, nullptr);
  if (FastSkip()) return KuvSpriteInfoCreate(nullptr, width, height, priority);
  KuvHandle sprite = KuvSpriteCreate(KuvRenderGetActive(), width, height, priority);
  if (sprite) KuvSpritePaint(sprite, nullptr, colour);
  return sprite;
}

// When the pool starts with "PGD3", bytes 14 to 45 are logged as the name; the 33rd byte of the
// copy stays zero and ends the string.
void LogFailure(const char* name) {
  const uint8_t* pool = KuvGetlpPool();
  if (pool && std::memcmp(pool, "PGD3", 4) == 0) {
    char base[33] = {};
    std::memcpy(base, pool + 14, 32);
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "sprite base load error [%s]", base);
  } else {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "sprite load error [%s]", name);
  }
}

}  // namespace

uint32_t AdvSpriteLoad(const char* name_in, int32_t width, int32_t height, int32_t priority) {
  // One byte more than the 32 copied keeps the name terminated; a null argument leaves it empty.
  char name[33] = {};
  if (name_in) std::memcpy(name, name_in, strnlen(name_in, 32));
  if (name[0] == '#') return ColourSprite(name + 1, width, height, priority);
  const bool fast = FastSkip();
  for (const LoaderRow& row : kLoaders) {
    char path[260];
    std::snprintf(path, sizeof path, "%s%s", name, row.extension);
    KuvHandle sprite = fast ? row.info(path, 0, 0, priority) : row.load(KuvRenderGetActive(), path, priority);
    if (sprite) return sprite;
  }
  LogFailure(name);
  return 0;
}

void AdvSpritePreload(const char* name_in) {
  char name[33] = {};
  if (name_in) std::memcpy(name, name_in, strnlen(name_in, 32));
  if (!name[0] || name[0] == '#' || FastSkip()) return;
  for (const LoaderRow& row : kLoaders) {
    char path[260];
    std::snprintf(path, sizeof path, "%s%s", name, row.extension);
    if (KuvSpritePreload(path)) return;  // there: a picture decodes ahead, a movie does not
  }
}

uint32_t AdvSpriteLoadUnlocked(const char* name, int32_t width, int32_t height, int32_t priority) {
  if (!KuvIsWorkThreadId()) return AdvSpriteLoad(name, width, height, priority);
  // The lock is taken again even when the load gives 0, so the work thread returns in the state it
  // came with.
  KuvRenderLockLeave();
  uint32_t sprite = AdvSpriteLoad(name, width, height, priority);
  KuvRenderLockEnter();
  return sprite;
}

void AdvScreenSize(int32_t* width, int32_t* height) {
  KuvInitParams params = {};
  // One bad dimension replaces both, so the pair keeps a consistent shape.
  if (!KuvGetSystemParameters(&params) || params.render_width <= 0 || params.render_height <= 0) {
    params.render_width = 1280;
    params.render_height = 720;
  }
  *width = params.render_width;
  *height = params.render_height;
}
