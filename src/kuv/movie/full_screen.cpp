// The full-screen movie: a screen-sized black sprite in front of everything, the movie scaled
// into it keeping its aspect, shown until the movie ends (or, with KUV_VIDEO_SKIPPABLE, until
// the player clicks or presses Enter, Space or Escape). Then the sprite is released.
#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>

#include "kuv/core/platform_state.h"
#include "kuv/movie/movies.h"
#include "kuv/movie/player.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/sprite.h"
#include "platform/video.h"

namespace kuv::movie {
namespace {

constexpr uint32_t kSkipKeys = KUV_KEY_LBUTTON | KUV_KEY_ENTER | KUV_KEY_SPACE | KUV_KEY_ESCAPE;

struct FullScreen {
  std::unique_ptr<Player> player;
  KuvHandle sprite = 0;
  int32_t flags = 0;
};

std::mutex g_mutex;
// Never destroyed: a movie left at exit must not reach the mixer after the mixer is gone.
FullScreen& g_movie = *new FullScreen;

// Ends the movie (g_mutex held).
void end_movie() {
  g_movie.player.reset();
  if (g_movie.sprite) KuvSpriteRelease(KuvRenderGetActive(), g_movie.sprite);
  g_movie = FullScreen{};
}

// The largest rectangle of the movie's aspect that fits the screen, centred.
Target fit(KuvHandle sprite, int screen_w, int screen_h, int w, int h) {
  const double scale = std::min(static_cast<double>(screen_w) / w, static_cast<double>(screen_h) / h);
  Target t;
  t.sprite = sprite;
  t.w = std::clamp(static_cast<int>(std::lround(w * scale)), 1, std::min(screen_w, kMaxSide));
  t.h = std::clamp(static_cast<int>(std::lround(h * scale)), 1, std::min(screen_h, kMaxSide));
  t.x = (screen_w - t.w) / 2;
  t.y = (screen_h - t.h) / 2;
  return t;
}

}  // namespace

void full_screen_advance(uint64_t now_us) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!g_movie.player) return;
  if ((g_movie.flags & KUV_VIDEO_SKIPPABLE) && (KuvInputGetKeyPush() & kSkipKeys)) return end_movie();
  g_movie.player->advance(now_us);
  if (!g_movie.player->playing()) end_movie();
}

void full_screen_stop() {
  std::lock_guard<std::mutex> lock(g_mutex);
  end_movie();
}

}  // namespace kuv::movie

extern "C" int32_t KuvVideoPlay(const char* path, int32_t flags) {
  using namespace kuv::movie;
  if (!path) return 0;
  const int screen_w = kuv::platform().params.render_width, screen_h = kuv::platform().params.render_height;
  if (screen_w <= 0 || screen_h <= 0) return 0;
  auto player = std::make_unique<Player>();
  std::string error;
  const int opened = player->open(path, error);
  if (opened == 0) KuvDebugPrintf(KUV_LOG_ERROR, 0, "movie load error [%s]: %s", path, error.c_str());
  if (opened <= 0) return 0;
  const KuvHandle sprite = KuvSpriteCreate(KuvRenderGetActive(), screen_w, screen_h, INT32_MIN);
  if (!sprite) return 0;
  KuvSpritePaint(sprite, nullptr, 0xFF000000u);
  KuvSpriteViewCtrl(sprite, 1);
  player->set_target(fit(sprite, screen_w, screen_h, player->width(), player->height()));
  player->play(false);
  std::lock_guard<std::mutex> lock(g_mutex);
  end_movie();
  g_movie.player = std::move(player);
  g_movie.sprite = sprite;
  g_movie.flags = flags;
  return 1;
}

extern "C" int32_t IsMovie(void) {
  std::lock_guard<std::mutex> lock(kuv::movie::g_mutex);
  return kuv::movie::g_movie.player && kuv::movie::g_movie.player->playing() ? 1 : 0;
}

extern "C" int32_t KuvSetVideoVolumeType(int32_t type) { return kuv::movie::set_video_volume_type(type); }
