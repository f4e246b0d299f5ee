// The sound family of the platform: loads decode outside the mixer's lock, everything else is
// one call into the mixer.
#include <cmath>
#include <memory>
#include <string>

#include "kuv/audio/audio.h"
#include "kuv/audio/mixer.h"
#include "platform/log.h"
#include "platform/sound.h"

using kuv::audio::mixer;

namespace {

constexpr float kMaxLoadGain = 16.0f;

// The type later indexes the mixer's volume table and goes into the top bits of the handle, so
// loads check it first.
bool type_ok(int32_t type) {
  if (type >= 0 && type < kuv::audio::kTypes) return true;
  KuvDebugPrintf(KUV_LOG_ERROR, 0, "sound: no sound type %d", type);
  return false;
}

// The file is decoded before add() takes the lock, so the mix is not held up. A failed load
// returns 0 without taking a channel or displacing a BGM sound.
KuvHandle load(const char* path, int32_t type, const int32_t* params, float gain) {
  if (!path || !type_ok(type)) return 0;
  auto pcm = std::make_shared<kuv::audio::Pcm>();
  if (!kuv::audio::load_sound_file(path, *pcm)) return 0;
  return mixer().add(type, std::move(pcm), nullptr, params, gain);
}

}  // namespace

namespace kuv::audio {

// Reserved loads: the name as given, then with ".ogg" and ".wav".
void run_reserved_loads() {
  // The list is a copy made under the lock, which is free again while files are read. A sound
  // released meanwhile is simply not found by finish_reserved.
  for (const ReservedLoad& load : mixer().reserved_loads()) {
    auto pcm = std::make_shared<Pcm>();
    bool ok = false;
    // The first name that loads wins: "song" tries song, song.ogg, then song.wav.
    for (const char* extension : {"", ".ogg", ".wav"}) {
      ok = load_sound_file((load.name + extension).c_str(), *pcm);
      if (ok) break;
    }
    // Absent files are passed over silently by load_sound_file, so this line reports that no
    // candidate worked.
    if (!ok) KuvDebugPrintf(KUV_LOG_ERROR, 0, "sound: cannot load the reserved sound %s", load.name.c_str());
    // Called on failure as well: null data ends the sound and clears its reserved mark, so the
    // load is not tried again on each audio_advance.
    mixer().finish_reserved(load.handle, ok ? std::move(pcm) : nullptr);
  }
}

}  // namespace kuv::audio

extern "C" {

KuvHandle KuvSoundLoad(const char* path, int32_t type, const int32_t* params) {
  return load(path, type, params, 1.0f);
}

KuvHandle KuvSoundLoadEx(const char* path, int32_t type, const int32_t* params, float gain) {
  // A negative gain becomes 1, not 0, so the sound is heard at its normal level.
  if (!(gain >= 0.0f)) gain = 1.0f;  // also NaN
  // Caps the gain: 20 becomes 16, and so does infinity.
  return load(path, type, params, std::fmin(gain, kMaxLoadGain));
}

// Hands out a handle and takes a channel at once, though the file is read later by
// run_reserved_loads. A handle other than 0 therefore does not mean that the file exists. The mix
// skips the sound while it has no data.
KuvHandle KuvSoundLoadSetReserved(const char* path, int32_t type, const int32_t* params) {
  if (!path || !*path || !type_ok(type)) return 0;
  return mixer().add(type, nullptr, path, params, 1.0f);
}

int32_t KuvSoundSetReserved(int32_t type, KuvHandle sound, int32_t on) {
  return mixer().set_reserved(type, sound, on != 0);
}

int32_t KuvSoundRelease(KuvHandle sound) { return mixer().release(sound); }
// Returns how many sounds were released; an unknown type matches none and gives 0.
int32_t KuvSoundReleaseEx(int32_t type) { return mixer().release_type(type); }
// A fade of 0 ms, unlike KuvSoundPlayFade, which passes the caller's time on.
int32_t KuvSoundPlay(KuvHandle sound, int32_t loop) { return mixer().play(sound, loop != 0, 0); }
int32_t KuvSoundPlayFade(KuvHandle sound, int32_t loop, int32_t ms) {
  return mixer().play(sound, loop != 0, ms);
}
int32_t KuvSoundPlayIs(KuvHandle sound) { return mixer().play_is(sound); }
int32_t KuvSoundStop(KuvHandle sound) { return mixer().stop(sound); }
int32_t KuvSoundStopFade(KuvHandle sound, int32_t ms) { return mixer().stop_fade(sound, ms); }
int32_t KuvSoundPause(KuvHandle sound, int32_t pause, int32_t ms) {
  return mixer().pause(sound, pause != 0, ms);
}
int32_t KuvSoundGetState(KuvHandle sound) { return mixer().state(sound); }
int32_t KuvSoundSetPrimaryVolume(int32_t volume) { return mixer().set_master(volume); }
int32_t KuvSoundSetVolume(int32_t volume, int32_t type) { return mixer().set_type_volume(volume, type); }
int32_t KuvSoundSetVolumeChannel(KuvHandle sound, int32_t volume) { return mixer().set_volume(sound, volume); }
int32_t KuvSoundGetVolumeChannel(KuvHandle sound) { return mixer().get_volume(sound); }
int32_t KuvSoundSetPanChannel(KuvHandle sound, int32_t pan) { return mixer().set_pan(sound, pan); }
int32_t KuvSoundSetFreq(KuvHandle sound, int32_t frequency) { return mixer().set_frequency(sound, frequency); }
int32_t KuvSoundGetFreq(KuvHandle sound) { return mixer().get_frequency(sound); }
int32_t KuvSoundGetChannelCount(int32_t type) { return mixer().channel_count(type); }
int32_t KuvSoundGetNowChannel(void) { return mixer().now_channel(); }
// CHANNEL here and in KuvSoundGetParam is a BGM channel by age: 0 the newest load, 1 the other.
int32_t KuvSoundGetStatus(int32_t channel) { return mixer().status(channel); }
int32_t KuvSoundGetParam(int32_t channel, int32_t number) { return mixer().param(channel, number); }
// CHANNEL is the one the load took within its type, not an age as in KuvSoundGetParam.
int32_t KuvSoundGetParamByType(int32_t type, int32_t channel, int32_t number) {
  return mixer().param_by_type(type, channel, number);
}
float KuvSetVoiceSpeed(float offset) { return mixer().set_voice_speed(offset); }
float KuvGetVoiceSpeed(void) { return mixer().voice_speed(); }

}  // extern "C"
