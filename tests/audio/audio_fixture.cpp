/*
 * Turns sine tones into WAV bytes, writes them to a temporary game folder, and mixes and measures
 * the sound that results. A tone passes through wav_bytes and write_file to a file in that folder;
 * mix_ms then pulls interleaved stereo floats from the mixer for rms and zero_crossings to
 * measure. The options and the mixer are global, so SetUp and TearDown bracket each test by
 * saving, replacing and restoring them.
 */
#include "audio/audio_fixture.h"

#include <cmath>
#include <fstream>

#include "kuv/audio/audio.h"
#include "kuv/audio/mixer.h"
#include "kuv/core/options.h"
#include "platform/file.h"
#include "support/wav_files.h"

namespace audiotest {
std::vector<uint8_t> wav_bytes(const Tone& t) {
  const size_t frames = static_cast<size_t>(std::llround(t.seconds * t.rate));
  return advtest::PcmWavBytes(t.rate, t.channels, t.bits,
                              advtest::SineSamples(t.hz, t.amplitude, t.rate, t.channels, frames));
}

void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<float> mix_ms(int ms) {
  std::vector<float> out(static_cast<size_t>(ms) * 48 * 2);
  kuv::audio::mix_frames(out.data(), out.size() / 2);
  return out;
}

double rms(const std::vector<float>& s, int side, size_t from, size_t count) {
  const size_t frames = s.size() / 2;
  // SIZE_MAX is tested first because from + count would wrap: with from = 10 it gives 9, an empty
  // range.
  const size_t end = count == SIZE_MAX ? frames : std::min(frames, from + count);
  double sum = 0;
  size_t n = 0;
  for (size_t i = from; i < end; ++i) {
    for (int c = 0; c < 2; ++c) {
      if (side >= 0 && c != side) continue;
      sum += double{s[2 * i + c]} * s[2 * i + c];
      ++n;
    }
  }
  // n counts samples, not frames, so side -1 averages over both sides. An empty range yields 0
  // instead of dividing by zero.
  return n ? std::sqrt(sum / n) : 0.0;
}

int zero_crossings(const std::vector<float>& s, size_t from, size_t count) {
  const size_t frames = s.size() / 2;
  const size_t end = count == SIZE_MAX ? frames : std::min(frames, from + count);
  int n = 0;
  // Zero counts as positive, so pure silence has no crossings.
  for (size_t i = from + 1; i < end; ++i)
    if ((s[2 * i] >= 0) != (s[2 * (i - 1)] >= 0)) ++n;
  return n;
}

void AudioTest::SetUp() {
  saved_game_folder_ = kuv::options().game_folder;
  kuv::options().game_folder = folder_.path().string();
  KuvSystemPathInit();
  kuv::audio::mixer().reset();
}

void AudioTest::TearDown() {
  kuv::audio::mixer().reset();
  kuv::options().game_folder = saved_game_folder_;
  KuvSystemPathUninit();
}

std::string AudioTest::put_wav(const std::string& name, const Tone& tone) {
  return put_bytes(name, wav_bytes(tone));
}

std::string AudioTest::put_bytes(const std::string& name, const std::vector<uint8_t>& bytes) {
  write_file(path(name), bytes);
  return name;
}

}  // namespace audiotest
