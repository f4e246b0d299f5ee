#include "audio/audio_fixture.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <fstream>

#include "kuv/audio/audio.h"
#include "kuv/audio/mixer.h"
#include "kuv/core/options.h"
#include "platform/file.h"

extern char** environ;

namespace audiotest {
namespace {

void put(std::vector<uint8_t>& b, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void put_sample(std::vector<uint8_t>& b, double v, int bits) {
  const double full = std::ldexp(1.0, bits - 1) - 1.0;
  const int64_t s = std::llround(v * full);
  if (bits == 8) put(b, static_cast<uint32_t>(s + 128), 1);
  else put(b, static_cast<uint32_t>(s), bits / 8);
}

}  // namespace

std::vector<uint8_t> wav_bytes(const Tone& t) {
  const size_t frames = static_cast<size_t>(std::llround(t.seconds * t.rate));
  const int block = t.channels * t.bits / 8;
  const uint32_t data = static_cast<uint32_t>(frames * block);
  std::vector<uint8_t> b;
  for (char c : std::string("RIFF")) b.push_back(c);
  put(b, 36 + data, 4);
  for (char c : std::string("WAVEfmt ")) b.push_back(c);
  put(b, 16, 4);
  put(b, 1, 2);
  put(b, t.channels, 2);
  put(b, t.rate, 4);
  put(b, t.rate * block, 4);
  put(b, block, 2);
  put(b, t.bits, 2);
  for (char c : std::string("data")) b.push_back(c);
  put(b, data, 4);
  for (size_t i = 0; i < frames; ++i) {
    const double v = t.amplitude * std::sin(2.0 * M_PI * t.hz * static_cast<double>(i) / t.rate);
    for (int c = 0; c < t.channels; ++c) put_sample(b, v, t.bits);
  }
  return b;
}

void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool make_ogg(const std::string& wav_path, const std::string& ogg_path) {
  std::vector<std::string> args = {"oggenc", "-Q", "-q", "4", "-o", ogg_path, wav_path};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawn(&pid, "/usr/bin/oggenc", nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::vector<float> mix_ms(int ms) {
  std::vector<float> out(static_cast<size_t>(ms) * 48 * 2);
  kuv::audio::mix_frames(out.data(), out.size() / 2);
  return out;
}

double rms(const std::vector<float>& s, int side, size_t from, size_t count) {
  const size_t frames = s.size() / 2;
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
  return n ? std::sqrt(sum / n) : 0.0;
}

int zero_crossings(const std::vector<float>& s, size_t from, size_t count) {
  const size_t frames = s.size() / 2;
  const size_t end = count == SIZE_MAX ? frames : std::min(frames, from + count);
  int n = 0;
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
