// Playing, stopping, pausing and the volumes, pans and rates of sounds.
#include "kuv/audio/mixer.h"

#include <algorithm>

namespace kuv::audio {
namespace {

// Needs lo <= hi; with the bounds swapped the result would be hi for any v.
int clamp(int v, int lo, int hi) { return std::min(std::max(v, lo), hi); }

}  // namespace

int Mixer::play(KuvHandle h, bool loop, int fade_ms) {
  // The lock is held for the whole method because the pointer from find is used throughout. mutex_
  // is not recursive, so one of these locking methods must not call another.
  std::lock_guard<std::mutex> lock(mutex_);
  Sound* s = find(h);
  // A reserved sound may be started before its data is there: it becomes active now.
  if (!s || (!s->pcm && !s->reserved)) return 0;
  // The earlier run is ended before the new flags are set; the other way round, the run just begun
  // would be ended.
  end_sound(*s);
  s->active = true;
  s->loop = loop;
  if (fade_ms > 0) {
    // The jump to 0 makes the ramp start from silence, whatever level the fade had before.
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
  // A sound that is not playing already meets the request, so this counts as success.
  if (!s->active) return 1;
  // With no fade time, a frozen sound or a level already at 0, the sound is ended at once instead
  // of being faded.
  if (ms <= 0 || s->frozen() || s->fade.level <= 0.0f) {
    end_sound(*s);
    return 1;
  }
  // The sound stays active during the fade, so play_is still gives 1 while state gives 2.
  s->stopping = true;
  s->fade.to(0.0f, ms);
  return 1;
}

int Mixer::pause(KuvHandle h, bool on, int ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  Sound* s = find(h);
  // Asking for the state the sound is already in returns 0 and leaves a running pause ramp alone.
  if (!s || !s->active || s->paused == on) return 0;
  s->paused = on;
  // Pausing has its own ramp, separate from fade, so a fade-in or fade-out keeps its target. The
  // paused flag changes at once, before the ramp is done.
  s->pause.to(on ? 0.0f : 1.0f, ms);
  return 1;
}

// Gives 0 for inactive, 1 for playing, 2 for fading out and 3 for paused; a fade-out takes
// precedence over a pause.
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
    // A reservation needs a name to load from; without one the flag ends up false and the call
    // returns 0.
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
  // The type is checked before it indexes type_volume_. The 0 returned for a bad type can also be
  // a genuine old volume.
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
  // 0 stands for the rate of the data itself, so it is kept apart from the clamp, which would
  // raise it to kMinFileRate.
  s->frequency = frequency <= 0 ? 0 : clamp(frequency, kMinFileRate, kMaxFileRate);
  return 1;
}

int Mixer::get_frequency(KuvHandle h) {
  std::lock_guard<std::mutex> lock(mutex_);
  Sound* s = find(h);
  if (!s) return 0;
  // A rate that was set wins over that of the data; a sound with neither, such as one still
  // waiting for its data, gives 0.
  if (s->frequency > 0) return s->frequency;
  return s->pcm ? s->pcm->rate : 0;
}

// Returns the speed now in force after limiting, unlike the master and type volume setters, which
// return the old value.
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

}  // namespace kuv::audio
