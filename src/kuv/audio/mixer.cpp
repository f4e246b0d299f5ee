// Sound records, handles, channels and controls of the mixer.
#include "kuv/audio/mixer.h"

#include <algorithm>

namespace kuv::audio {
namespace {

constexpr uint32_t kGenerationMask = 0xFFFFFF;

int clamp(int v, int lo, int hi) { return std::min(std::max(v, lo), hi); }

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

int Mixer::play(KuvHandle h, bool loop, int fade_ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  Sound* s = find(h);
  if (!s || (!s->pcm && !s->reserved)) return 0;
  end_sound(*s);
  s->active = true;
  s->loop = loop;
  if (fade_ms > 0) {
    s->fade.jump(0.0f);
    s->fade.to(1.0f, fade_ms);
  }
  return 1;
}

int Mixer::play_is(KuvHandle h) {
  std::lock_guard<std::mutex> lock(mutex_);
  Sound* s = find(h);
  return s && s->active ? 1 : 0;
}

int Mixer::stop(KuvHandle h) {
  std::lock_guard<std::mutex> lock(mutex_);
  Sound* s = find(h);
  if (!s) return 0;
  end_sound(*s);
  return 1;
}

int Mixer::stop_fade(KuvHandle h, int ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  Sound* s = find(h);
  if (!s) return 0;
  if (!s->active) return 1;
  if (ms <= 0 || s->frozen() || s->fade.level <= 0.0f) {
    end_sound(*s);
    return 1;
  }
  s->stopping = true;
  s->fade.to(0.0f, ms);
  return 1;
}

int Mixer::pause(KuvHandle h, bool on, int ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  Sound* s = find(h);
  if (!s || !s->active || s->paused == on) return 0;
  s->paused = on;
  s->pause.to(on ? 0.0f : 1.0f, ms);
  return 1;
}

int Mixer::state(KuvHandle h) {
  std::lock_guard<std::mutex> lock(mutex_);
  Sound* s = find(h);
  if (!s || !s->active) return 0;
  if (s->stopping) return 2;
  return s->paused ? 3 : 1;
}

int Mixer::set_reserved(int type, KuvHandle h, bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  Sound* s = find(h);
  if (!s || s->type != type || s->pcm) return 0;
  if (on) {
    s->reserved = !s->reserved_name.empty();
    return s->reserved ? 1 : 0;
  }
  s->reserved = false;  // the data will never come: the sound has ended
  end_sound(*s);
  return 1;
}

int Mixer::set_master(int volume) {
  std::lock_guard<std::mutex> lock(mutex_);
  const int old = master_;
  master_ = clamp(volume, 0, kMaxVolume);
  return old;
}

int Mixer::set_type_volume(int volume, int type) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (type < 0 || type >= kTypes) return 0;
  const int old = type_volume_[type];
  type_volume_[type] = clamp(volume, 0, kMaxVolume);
  return old;
}

int Mixer::set_volume(KuvHandle h, int volume) {
  std::lock_guard<std::mutex> lock(mutex_);
  Sound* s = find(h);
  if (!s) return 0;
  s->volume = clamp(volume, 0, kMaxVolume);
  return 1;
}

int Mixer::get_volume(KuvHandle h) {
  std::lock_guard<std::mutex> lock(mutex_);
  Sound* s = find(h);
  return s ? s->volume : 0;
}

int Mixer::set_pan(KuvHandle h, int pan) {
  std::lock_guard<std::mutex> lock(mutex_);
  Sound* s = find(h);
  if (!s) return 0;
  s->pan = clamp(pan, -kMaxVolume, kMaxVolume);
  return 1;
}

int Mixer::set_frequency(KuvHandle h, int frequency) {
  std::lock_guard<std::mutex> lock(mutex_);
  Sound* s = find(h);
  if (!s) return 0;
  s->frequency = frequency <= 0 ? 0 : clamp(frequency, kMinFileRate, kMaxFileRate);
  return 1;
}

int Mixer::get_frequency(KuvHandle h) {
  std::lock_guard<std::mutex> lock(mutex_);
  Sound* s = find(h);
  if (!s) return 0;
  if (s->frequency > 0) return s->frequency;
  return s->pcm ? s->pcm->rate : 0;
}

float Mixer::set_voice_speed(float offset) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!(offset >= kMinVoiceSpeed)) offset = kMinVoiceSpeed;  // also NaN
  voice_speed_ = std::min(offset, kMaxVoiceSpeed);
  return voice_speed_;
}

float Mixer::voice_speed() {
  std::lock_guard<std::mutex> lock(mutex_);
  return voice_speed_;
}

int Mixer::channel_count(int type) {
  std::lock_guard<std::mutex> lock(mutex_);
  int n = 0;
  for (auto& s : sounds_)
    if (s->type == type && s->busy()) ++n;
  return n;
}

int Mixer::now_channel() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (int c = 0; c < 2; ++c) {
    const Sound* s = bgm_on(bgm_physical(c));
    if (s && s->busy()) return c;
  }
  return -1;
}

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
  const int rate = s->pcm ? s->pcm->rate : 0;
  const int64_t frames = s->pcm ? static_cast<int64_t>(s->pcm->frames()) : 0;
  switch (number) {
    case 0: return !s->active ? 0 : s->stopping ? 2 : s->paused ? 3 : 1;
    case 1: return s->loop ? 1 : 0;
    case 2: return rate ? static_cast<int>(frames * 1000 / rate) : 0;
    case 3: return rate ? static_cast<int>(static_cast<int64_t>(s->position) * 1000 / rate) : 0;
    case 4: return s->volume;
    case 5: return s->pan;
    case 6: return s->frequency > 0 ? s->frequency : rate;
    case 7: return rate;
    case 8: return s->pcm ? s->pcm->channels : 0;
    case 9: return s->type;
    case 10: case 11: case 12: case 13: return s->params[number - 10];
    case 18: return s->busy() ? 1 : 0;
    default: return 0;
  }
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
