// Movie sprites: a sprite of the movie's size whose pixels the movie's pictures fill while it
// plays. The sprite is an ordinary one of the store (placed, shown and released like any other);
// this table knows which sprites are movies and forgets a movie once its sprite is released.
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "kuv/movie/movies.h"
#include "kuv/movie/player.h"
#include "platform/log.h"
#include "platform/sprite.h"

namespace kuv::movie {
namespace {

// A movie sprite; the fast-skip form has no player (no pictures, never plays).
struct Entry {
  std::unique_ptr<Player> player;
};

std::mutex g_mutex;
// Never destroyed: a movie left at exit must not reach the mixer after the mixer is gone.
std::map<KuvHandle, Entry>& g_sprites = *new std::map<KuvHandle, Entry>;

bool alive(KuvHandle sprite) { return KuvSpriteGetWidth(sprite) > 0; }

// The entry of a live movie sprite (g_mutex held); one whose sprite was released is dropped.
Entry* find(KuvHandle sprite) {
  auto it = g_sprites.find(sprite);
  if (it == g_sprites.end()) return nullptr;
  if (!alive(sprite)) {
    g_sprites.erase(it);
    return nullptr;
  }
  return &it->second;
}

// Runs F on the player of a movie sprite: 1, or 0 when SPRITE is none. The fast-skip form
// accepts every call and does nothing.
template <class F>
int32_t with_player(KuvHandle sprite, F&& f) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Entry* e = find(sprite);
  if (!e) return 0;
  if (e->player) f(*e->player);
  return 1;
}

void log_refused(const char* path, const std::string& why) {
  KuvDebugPrintf(KUV_LOG_ERROR, 0, "movie load error [%s]: %s", path, why.c_str());
}

}  // namespace

void sprites_advance(uint64_t now_us) {
  std::lock_guard<std::mutex> lock(g_mutex);
  for (auto it = g_sprites.begin(); it != g_sprites.end();) {
    if (!alive(it->first)) {
      it = g_sprites.erase(it);
      continue;
    }
    if (it->second.player) it->second.player->advance(now_us);
    ++it;
  }
}

void sprites_stop() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_sprites.clear();
}

}  // namespace kuv::movie

using kuv::movie::Entry;
using kuv::movie::Player;

extern "C" KuvHandle KuvMSpriteLoad(KuvHandle renderer, const char* path, int32_t priority) {
  if (!path) return 0;
  auto player = std::make_unique<Player>();
  std::string error;
  const int opened = player->open(path, error);
  if (opened == 0) kuv::movie::log_refused(path, error);
  if (opened <= 0) return 0;
  const int w = player->width(), h = player->height();
  const KuvHandle sprite = KuvSpriteCreate(renderer, w, h, priority);
  if (!sprite) return 0;
  player->set_target({sprite, 0, 0, w, h});
  std::lock_guard<std::mutex> lock(kuv::movie::g_mutex);
  kuv::movie::g_sprites[sprite] = Entry{std::move(player)};
  return sprite;
}

extern "C" KuvHandle KuvMSpriteInfoCreate(const char* path, int32_t, int32_t, int32_t priority) {
  if (!path) return 0;
  kuv::movie::Decoder decoder;
  std::string error;
  const int opened = decoder.open(path, error);
  if (opened == 0) kuv::movie::log_refused(path, error);
  if (opened <= 0) return 0;
  const KuvHandle sprite = KuvSpriteInfoCreate(nullptr, decoder.width(), decoder.height(), priority);
  if (!sprite) return 0;
  std::lock_guard<std::mutex> lock(kuv::movie::g_mutex);
  kuv::movie::g_sprites[sprite] = Entry{};
  return sprite;
}

extern "C" int32_t KuvMSpriteCheck(KuvHandle sprite) {
  std::lock_guard<std::mutex> lock(kuv::movie::g_mutex);
  return kuv::movie::find(sprite) ? 1 : 0;
}

extern "C" int32_t KuvMSpritePlay(KuvHandle sprite, int32_t loop) {
  return kuv::movie::with_player(sprite, [&](Player& p) { p.play(loop != 0); });
}

extern "C" int32_t KuvMSpriteStop(KuvHandle sprite) {
  return kuv::movie::with_player(sprite, [](Player& p) { p.stop(); });
}

extern "C" int32_t KuvMSpriteLock(KuvHandle sprite) {
  return kuv::movie::with_player(sprite, [](Player& p) { p.lock(); });
}

extern "C" int32_t KuvMSpriteUnlock(KuvHandle sprite) {
  return kuv::movie::with_player(sprite, [](Player& p) { p.unlock(); });
}

extern "C" int32_t KuvMSpriteSetLoop(KuvHandle sprite, int32_t loop) {
  return kuv::movie::with_player(sprite, [&](Player& p) { p.set_loop(loop != 0); });
}

extern "C" int32_t KuvMSpriteSetLoopPoint(KuvHandle sprite, int32_t start, int32_t end) {
  return kuv::movie::with_player(sprite, [&](Player& p) { p.set_loop_points(start, end); });
}

extern "C" int32_t KuvMSpriteSetVolumeEx(KuvHandle sprite, int32_t volume) {
  return kuv::movie::with_player(sprite, [&](Player& p) { p.set_volume(volume); });
}

extern "C" int32_t KuvMSpriteGetState(KuvHandle sprite) {
  std::lock_guard<std::mutex> lock(kuv::movie::g_mutex);
  const Entry* e = kuv::movie::find(sprite);
  if (!e) return 0;
  return e->player ? e->player->state() : KUV_MSPRITE_ENDED;
}
