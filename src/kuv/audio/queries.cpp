// What the mixer reports: busy channels, the BGM channels by age, and the numbered parameters.
#include "kuv/audio/mixer.h"

#include <algorithm>

namespace kuv::audio {

// A sound that is loaded but not yet played or stopped counts too, since busy() includes fresh
// ones.
int Mixer::channel_count(int type) {
  std::lock_guard<std::mutex> lock(mutex_);
  int n = 0;
  for (auto& s : sounds_)
    if (s->type == type && s->busy()) ++n;
  return n;
}

// Returns the channel by age, 0 for the newest load and 1 for the older, or -1 when neither is
// busy.
int Mixer::now_channel() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (int c = 0; c < 2; ++c) {
    const Sound* s = bgm_on(bgm_physical(c));
    if (s && s->busy()) return c;
  }
  return -1;
}

// The same as parameter 0; an empty or unknown channel also gives 0.
int Mixer::status(int bgm_channel) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (bgm_channel < 0 || bgm_channel > 1) return 0;
  return param_of(bgm_on(bgm_physical(bgm_channel)), 0);
}

int Mixer::param(int bgm_channel, int number) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (bgm_channel < 0 || bgm_channel > 1) return 0;
  return param_of(bgm_on(bgm_physical(bgm_channel)), number);
}

// Several sounds can share a channel once all 16 are taken; the latest load answers for it.
int Mixer::param_by_type(int type, int channel, int number) {
  std::lock_guard<std::mutex> lock(mutex_);
  const Sound* newest = nullptr;
  for (auto& s : sounds_)
    if (s->type == type && s->channel == channel && (!newest || s->serial > newest->serial))
      newest = s.get();
  return param_of(newest, number);
}

// The numbered parameters of a sound (docs/platform.md lists them).
int Mixer::param_of(const Sound* s, int number) const {
  if (!s) return 0;
  // A reserved load has no data yet; its rate of 0 also keeps the divisions below from dividing by
  // zero.
  const int rate = s->pcm ? s->pcm->rate : 0;
  const int64_t frames = s->pcm ? static_cast<int64_t>(s->pcm->frames()) : 0;
  switch (number) {
    // The order decides: a sound that is both fading out and paused reports 2, not 3.
    case 0: return !s->active ? 0 : s->stopping ? 2 : s->paused ? 3 : 1;
    case 1: return s->loop ? 1 : 0;
    // Milliseconds, multiplied in 64 bits because long sounds would overflow 32: 66150 frames at
    // 44100 Hz give 1500.
    case 2: return rate ? static_cast<int>(frames * 1000 / rate) : 0;
    // Time within the file, whatever frequency or voice speed it is played at.
    case 3: return rate ? static_cast<int>(static_cast<int64_t>(s->position) * 1000 / rate) : 0;
    case 4: return s->volume;
    case 5: return s->pan;
    case 6: return s->frequency > 0 ? s->frequency : rate;
    case 7: return rate;
    // The file's own count, such as 6 for a sound held as stereo.
    case 8: return s->pcm ? std::max(s->pcm->file_channels, s->pcm->channels) : 0;
    case 9: return s->type;
    case 10: case 11: case 12: case 13: return s->params[number - 10];
    case 18: return s->busy() ? 1 : 0;
    default: return 0;
  }
}

}  // namespace kuv::audio
