// Sound records, handles, the channels a load takes, and reserved loads.
#include "kuv/audio/mixer.h"

#include <algorithm>

namespace kuv::audio {
namespace {

constexpr uint32_t kGenerationMask = 0xFFFFFF;

KuvHandle make_handle(int type, uint32_t generation, int channel) {
  return (static_cast<uint32_t>(type) << 28) | ((generation & kGenerationMask) << 4) |
         static_cast<uint32_t>(channel);
}

}  // namespace

void Ramp::to(float value, int ms) {
  target = value;
  if (ms <= 0 || level == value) {
    jump(value);
    return;
  }
  step = (value - level) / (static_cast<float>(ms) * (kOutputRate / 1000));
}

void end_sound(Sound& s) {
  s.active = false;
  s.fresh = false;
  s.stopping = false;
  s.paused = false;
  s.position = 0.0;
  s.fade.jump(1.0f);
  s.pause.jump(1.0f);
}

Mixer& mixer() {
  static Mixer instance;
  return instance;
}

Sound* Mixer::find(KuvHandle h) {
  if (h == 0) return nullptr;
  for (auto& s : sounds_)
    if (s->handle == h) return s.get();
  return nullptr;
}

void Mixer::erase(Sound* s) {
  sounds_.erase(std::remove_if(sounds_.begin(), sounds_.end(),
                               [s](const std::unique_ptr<Sound>& p) { return p.get() == s; }),
                sounds_.end());
}

// BGM channels by age: channel 0 is the physical channel of the newest BGM load, 1 the other.
int Mixer::bgm_physical(int bgm_channel) const { return bgm_channel == 0 ? bgm_newest_ : 1 - bgm_newest_; }

Sound* Mixer::bgm_on(int physical) {
  for (auto& s : sounds_)
    if (s->type == kBgmType && s->channel == physical) return s.get();
  return nullptr;
}

// A BGM load takes an empty channel, else one whose sound is not busy (the older first), else the
// newest one. The sound it displaces is released: the two channels never hold more than two.
int Mixer::take_bgm_channel() {
  Sound* on[2] = {bgm_on(0), bgm_on(1)};
  int pick;
  if (!on[0] || !on[1]) {
    pick = on[0] ? 1 : 0;
  } else if (!on[0]->busy() && !on[1]->busy()) {
    pick = bgm_physical(1);
  } else if (!on[0]->busy() || !on[1]->busy()) {
    pick = on[0]->busy() ? 1 : 0;
  } else {
    pick = bgm_newest_;
  }
  if (on[pick]) erase(on[pick]);
  bgm_newest_ = pick;
  return pick;
}

// Other types: the lowest of 16 channels without a sound; when all 16 hold one, the channel of
// the oldest sound is shared (the generation keeps the handles apart).
int Mixer::take_channel(int type) {
  if (type == kBgmType) return take_bgm_channel();
  bool used[kChannelsPerType] = {};
  const Sound* oldest = nullptr;
  for (auto& s : sounds_) {
    if (s->type != type) continue;
    used[s->channel] = true;
    if (!oldest || s->serial < oldest->serial) oldest = s.get();
  }
  for (int c = 0; c < kChannelsPerType; ++c)
    if (!used[c]) return c;
  return oldest->channel;
}

KuvHandle Mixer::add(int type, std::shared_ptr<const Pcm> pcm, const char* reserved_name,
                     const int32_t* params, float gain) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto s = std::make_unique<Sound>();
  s->type = type;
  s->channel = take_channel(type);
  do {  // after the generation wraps, never the handle of a sound still loaded
    generation_ = (generation_ + 1) & kGenerationMask;
    if (generation_ == 0) generation_ = 1;
    s->handle = make_handle(type, generation_, s->channel);
  } while (find(s->handle));
  s->serial = ++serial_;
  s->pcm = std::move(pcm);
  if (reserved_name) s->reserved_name = reserved_name, s->reserved = true;
  if (params) std::copy(params, params + 4, s->params);
  s->gain = gain;
  const KuvHandle h = s->handle;
  sounds_.push_back(std::move(s));
  return h;
}

int Mixer::release(KuvHandle h) {
  std::lock_guard<std::mutex> lock(mutex_);
  Sound* s = find(h);
  if (!s) return 0;
  erase(s);
  return 1;
}

int Mixer::release_type(int type) {
  std::lock_guard<std::mutex> lock(mutex_);
  const size_t before = sounds_.size();
  sounds_.erase(std::remove_if(sounds_.begin(), sounds_.end(),
                               [type](const std::unique_ptr<Sound>& s) { return s->type == type; }),
                sounds_.end());
  return static_cast<int>(before - sounds_.size());
}

void Mixer::reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  sounds_.clear();
  master_ = kMaxVolume;
  std::fill(type_volume_, type_volume_ + kTypes, kMaxVolume);
  voice_speed_ = 0.0f;
  bgm_newest_ = 0;
}

std::vector<ReservedLoad> Mixer::reserved_loads() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<ReservedLoad> loads;
  for (auto& s : sounds_)
    if (s->reserved) loads.push_back({s->handle, s->reserved_name});
  return loads;
}

void Mixer::finish_reserved(KuvHandle h, std::shared_ptr<const Pcm> pcm) {
  std::lock_guard<std::mutex> lock(mutex_);
  Sound* s = find(h);
  if (!s || !s->reserved) return;  // released or cancelled meanwhile
  s->reserved = false;
  if (pcm) s->pcm = std::move(pcm);
  else end_sound(*s);
}

}  // namespace kuv::audio
