// The mixer: every loaded sound, the volumes, the channels of each sound type and the mix itself.
// One mutex guards it all; sound calls may come from any thread, the mix from the device's.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kuv/audio/pcm.h"
#include "platform/api.h"

namespace kuv::audio {

constexpr int kOutputRate = 48000;
constexpr int kTypes = 7;
constexpr int kChannelsPerType = 16;
constexpr int kBgmType = 3;
constexpr int kVoiceType = 1;
constexpr int kMaxVolume = 10000;
constexpr float kMinVoiceSpeed = -50.0f;  // offsets in percent from normal speed
constexpr float kMaxVoiceSpeed = 100.0f;

// A linear envelope from its level toward a target, one step per output frame.
struct Ramp {
  float level = 1.0f;
  float target = 1.0f;
  float step = 0.0f;
  void jump(float value) { level = target = value, step = 0.0f; }
  void to(float value, int ms);
  bool moving() const { return step != 0.0f; }
  void tick() {
    if (step == 0.0f) return;
    level += step;
    if ((step > 0.0f && level >= target) || (step < 0.0f && level <= target)) level = target, step = 0.0f;
  }
};

struct Sound {
  KuvHandle handle = 0;
  int type = 0;
  int channel = 0;
  uint64_t serial = 0;                // load order
  std::shared_ptr<const Pcm> pcm;     // null while a reserved load waits for the frame's end
  std::string reserved_name;          // the name of a reserved load
  bool reserved = false;              // its data is still to be loaded
  int32_t params[4] = {};             // the load parameter block {use, p1, p2, p3}
  float gain = 1.0f;                  // the load gain
  bool fresh = true;                  // loaded and neither played nor stopped yet
  bool active = false;                // KuvSoundPlayIs: from Play until it ends or stops
  bool loop = false;
  double position = 0.0;              // in frames of the file
  int frequency = 0;                  // 0: the file's own rate
  int volume = kMaxVolume;            // channel volume
  int pan = 0;
  Ramp fade;                          // play fade-in and stop fade-out
  bool stopping = false;              // a fade-out runs; the sound stops when it reaches 0
  Ramp pause;                         // pause fade-out and resume fade-in
  bool paused = false;

  bool busy() const { return active || fresh; }
  bool frozen() const { return paused && !pause.moving() && pause.level <= 0.0f; }
};

struct ReservedLoad {
  KuvHandle handle;
  std::string name;
};

class Mixer {
 public:
  KuvHandle add(int type, std::shared_ptr<const Pcm> pcm, const char* reserved_name,
                const int32_t* params, float gain);
  int release(KuvHandle h);
  int release_type(int type);
  void reset();

  int play(KuvHandle h, bool loop, int fade_ms);
  int play_is(KuvHandle h);
  int stop(KuvHandle h);
  int stop_fade(KuvHandle h, int ms);
  int pause(KuvHandle h, bool on, int ms);
  int state(KuvHandle h);
  int set_reserved(int type, KuvHandle h, bool on);

  int set_master(int volume);
  int set_type_volume(int volume, int type);
  int set_volume(KuvHandle h, int volume);
  int get_volume(KuvHandle h);
  int set_pan(KuvHandle h, int pan);
  int set_frequency(KuvHandle h, int frequency);
  int get_frequency(KuvHandle h);
  float set_voice_speed(float offset);
  float voice_speed();

  int channel_count(int type);
  int now_channel();
  int status(int bgm_channel);
  int param(int bgm_channel, int number);
  int param_by_type(int type, int channel, int number);

  std::vector<ReservedLoad> reserved_loads();
  void finish_reserved(KuvHandle h, std::shared_ptr<const Pcm> pcm);

  // Adds FRAMES stereo frames of the mix into OUT (2 x FRAMES floats, zeroed by the caller).
  void mix(float* out, size_t frames);

 private:
  Sound* find(KuvHandle h);
  Sound* bgm_on(int physical);
  int bgm_physical(int bgm_channel) const;
  int take_channel(int type);
  int take_bgm_channel();
  void erase(Sound* s);
  int param_of(const Sound* s, int number) const;
  void mix_sound(Sound& s, float* out, size_t frames);

  std::mutex mutex_;
  std::vector<std::unique_ptr<Sound>> sounds_;
  uint32_t generation_ = 0;
  uint64_t serial_ = 0;
  int master_ = kMaxVolume;
  int type_volume_[kTypes] = {kMaxVolume, kMaxVolume, kMaxVolume, kMaxVolume,
                              kMaxVolume, kMaxVolume, kMaxVolume};
  float voice_speed_ = 0.0f;
  int bgm_newest_ = 0;  // the physical BGM channel of the newest BGM load
};

Mixer& mixer();

// Ends a sound: not playing, back at its start, envelopes at rest.
void end_sound(Sound& s);

}  // namespace kuv::audio
