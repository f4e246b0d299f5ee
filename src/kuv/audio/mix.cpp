// The mix: each playing sound resampled to 48 kHz, scaled by its gain and envelopes, panned with
// equal power (pan 0 leaves both sides at full level) and added into the stereo buffer.
#include <cmath>

#include "kuv/audio/mixer.h"

namespace kuv::audio {
namespace {

constexpr float kSampleScale = 1.0f / 32768.0f;

struct PanGains {
  float left;
  float right;
};

// The pan sweeps a quarter circle: -10000 gives angle 0, 0 gives pi/4, 10000 gives pi/2. The
// factor sqrt(2) brings the centre to 1.0 on both sides, so a full right pan gives left about 0
// and right about 1.414.
PanGains pan_gains(int pan) {
  const float angle = (static_cast<float>(pan) / kMaxVolume + 1.0f) * static_cast<float>(M_PI) / 4.0f;
  return {std::sqrt(2.0f) * std::cos(angle), std::sqrt(2.0f) * std::sin(angle)};
}

}  // namespace

void Mixer::mix(float* out, size_t frames) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& s : sounds_)
    if (s->active && s->pcm && !s->frozen()) mix_sound(*s, out, frames);
}

// Runs with mutex_ held by mix(), since it moves the position and envelopes and may end the sound.
void Mixer::mix_sound(Sound& s, float* out, size_t frames) {
  const Pcm& pcm = *s.pcm;
  const size_t length = pcm.frames();
  // No frame to index or wrap to: a looping sound stays active in silence.
  if (length == 0) {
    if (!s.loop) end_sound(s);
    return;
  }
  const float gain = static_cast<float>(master_) / kMaxVolume * static_cast<float>(type_volume_[s.type]) /
                     kMaxVolume * static_cast<float>(s.volume) / kMaxVolume * s.gain;
  const PanGains pan = pan_gains(s.pan);
  const double rate = s.frequency > 0 ? s.frequency : pcm.rate;
  const double speed = s.type == kVoiceType ? (100.0 + voice_speed_) / 100.0 : 1.0;
  // File frames per output frame: a 44100 Hz voice at +50 percent moves 44100 * 1.5 / 48000 =
  // 1.378.
  const double step = rate * speed / kOutputRate;
  const int16_t* data = pcm.samples.data();
  const bool stereo = pcm.channels == 2;
  const double end = static_cast<double>(length);

  for (size_t i = 0; i < frames; ++i) {
    // A pause fade can reach 0 inside the block; the position then stays put for the resume.
    if (s.frozen()) return;
    const float level = gain * s.fade.level * s.pause.level * kSampleScale;
    const size_t i0 = static_cast<size_t>(s.position);
    size_t i1 = i0 + 1;
    // The last frame blends into frame 0 of a loop; otherwise it is held.
    if (i1 >= length) i1 = s.loop ? 0 : i0;
    const float t = static_cast<float>(s.position - static_cast<double>(i0));
    float left, right;
    if (stereo) {
      left = data[2 * i0] + (data[2 * i1] - data[2 * i0]) * t;
      right = data[2 * i0 + 1] + (data[2 * i1 + 1] - data[2 * i0 + 1]) * t;
    } else {
      left = right = data[i0] + (data[i1] - data[i0]) * t;
    }
    out[2 * i] += left * level * pan.left;
    out[2 * i + 1] += right * level * pan.right;

    s.fade.tick();
    s.pause.tick();
    if (s.stopping && !s.fade.moving()) {
      end_sound(s);
      return;
    }
    s.position += step;
    if (s.position >= end) {
      if (!s.loop) {
        end_sound(s);
        return;
      }
      // Keeps the overshoot so that the loop stays in time: 101.5 in a sound of 100 frames becomes
      // 1.5.
      s.position = std::fmod(s.position, end);
    }
  }
}

}  // namespace kuv::audio
