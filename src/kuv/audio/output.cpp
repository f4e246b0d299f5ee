// Where the mix goes: in a window to the SDL audio device (its callback pulls the mix); headless,
// or without a device, audio_advance mixes along with the clock, so that sample n of the capture
// is heard at n / 48000 s of the clock. Either way --audio-out captures the mix.
#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "kuv/audio/audio.h"
#include "kuv/audio/mixer.h"
#include "kuv/core/hooks.h"
#include "kuv/core/options.h"
#include "platform/log.h"

namespace kuv::audio {
namespace {

constexpr size_t kBlockFrames = 1024;
constexpr uint64_t kFrameRate = 60;  // the virtual clock's frames per second

struct Output {
  std::mutex capture_mutex;
  WavWriter capture;
  SDL_AudioDeviceID device = 0;
  bool headless = true;
  uint64_t mixed = 0;  // frames mixed since the clock started
};

// Headless, NOW is the start of a frame of the virtual clock (frame n at (n - 1) x 10^6 / 60 us);
// the mix goes to the end of that frame: exactly 800 frames of sound per frame, so that a sound
// started in frame n is heard from (n - 1) / 60 s on.
uint64_t headless_target(uint64_t now_us) {
  const uint64_t index = (now_us * kFrameRate + 999999) / 1000000;
  return (index + 1) * (kOutputRate / kFrameRate);
}

Output& output() {
  static Output o;
  return o;
}

// Mixes one block, captures it and limits it to the device's range.
void render(float* out, size_t frames) {
  mix_frames(out, frames);
  {
    std::lock_guard<std::mutex> lock(output().capture_mutex);
    output().capture.write(out, frames);
  }
  for (size_t i = 0; i < frames * 2; ++i) out[i] = std::min(std::max(out[i], -1.0f), 1.0f);
}

void device_callback(void*, Uint8* stream, int bytes) {
  render(reinterpret_cast<float*>(stream), static_cast<size_t>(bytes) / (2 * sizeof(float)));
}

SDL_AudioDeviceID open_device() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "sound: no audio device (%s); the mix follows the clock", SDL_GetError());
    return 0;
  }
  SDL_AudioSpec want{}, have{};
  want.freq = kOutputRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = kBlockFrames;
  want.callback = device_callback;
  SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device == 0) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "sound: cannot open the audio device (%s); the mix follows the clock",
                   SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return 0;
  }
  SDL_PauseAudioDevice(device, 0);
  return device;
}

void open_capture() {
  const std::string& path = kuv::options().audio_out;
  if (path.empty()) return;
  std::lock_guard<std::mutex> lock(output().capture_mutex);
  if (!output().capture.open(path))
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "sound: cannot write the audio capture %s", path.c_str());
}

}  // namespace

void mix_frames(float* out, size_t frames) {
  std::fill(out, out + frames * 2, 0.0f);
  mixer().mix(out, frames);
}

}  // namespace kuv::audio

namespace kuv {

using namespace kuv::audio;

void audio_start(bool headless) {
  audio_stop();
  open_capture();
  output().headless = headless;
  if (!headless) output().device = open_device();
}

void audio_advance(uint64_t now_microseconds) {
  run_reserved_loads();
  Output& o = output();
  if (o.device) return;
  const uint64_t target = o.headless ? headless_target(now_microseconds) : now_microseconds * kOutputRate / 1000000;
  std::vector<float> block(kBlockFrames * 2);
  while (o.mixed < target) {
    const size_t frames = static_cast<size_t>(std::min<uint64_t>(kBlockFrames, target - o.mixed));
    render(block.data(), frames);
    o.mixed += frames;
  }
}

void audio_stop() {
  Output& o = output();
  if (o.device) {
    SDL_CloseAudioDevice(o.device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    o.device = 0;
  }
  {
    std::lock_guard<std::mutex> lock(o.capture_mutex);
    o.capture.close();
  }
  o.mixed = 0;
  mixer().reset();
}

}  // namespace kuv
