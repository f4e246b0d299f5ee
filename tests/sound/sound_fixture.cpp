#include "sound/sound_fixture.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <fstream>

#include "kuv/audio/audio.h"
#include "kuv/audio/mixer.h"
#include "kuv/core/clock.h"
#include "kuv/core/options.h"
#include "kuv/core/platform_state.h"
#include "platform/file.h"
#include "sound/sound_settings.h"

extern char** environ;

namespace soundtest {
namespace {

void put(std::vector<uint8_t>& b, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

constexpr int kRate = 48000;
constexpr size_t kFramesPerTick = kRate / 60;

}  // namespace

std::vector<uint8_t> WavBytes(const Tone& t) {
  const size_t frames = static_cast<size_t>(std::llround(t.seconds * kRate));
  const uint32_t data = static_cast<uint32_t>(frames * 2);
  std::vector<uint8_t> b;
  for (char c : std::string("RIFF")) b.push_back(static_cast<uint8_t>(c));
  put(b, 36 + data, 4);
  for (char c : std::string("WAVEfmt ")) b.push_back(static_cast<uint8_t>(c));
  put(b, 16, 4);
  put(b, 1, 2);
  put(b, 1, 2);
  put(b, kRate, 4);
  put(b, kRate * 2, 4);
  put(b, 2, 2);
  put(b, 16, 2);
  for (char c : std::string("data")) b.push_back(static_cast<uint8_t>(c));
  put(b, data, 4);
  for (size_t i = 0; i < frames; ++i) {
    const double v = t.amplitude * std::sin(2.0 * M_PI * t.hz * static_cast<double>(i) / kRate);
    put(b, static_cast<uint32_t>(static_cast<int32_t>(std::lround(v * 32767.0))), 2);
  }
  return b;
}

void SoundTest::SetUp() {
  saved_game_folder_ = kuv::options().game_folder;
  kuv::options().game_folder = folder_.path().string();
  KuvSystemPathInit();
  kuv::audio::mixer().reset();
  kuv::platform().params.render_width = kScreenWidth;
  kuv::clock_start(true);
  kuv::clock_begin_frame(frame_);
}

void SoundTest::TearDown() {
  machine_.reset();
  kuv::audio::mixer().reset();
  kuv::options().game_folder = saved_game_folder_;
  KuvSystemPathUninit();
}

void SoundTest::PutBytes(const std::string& name, const std::vector<uint8_t>& bytes) {
  std::ofstream out(folder_.path() / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void SoundTest::PutWav(const std::string& name, const Tone& tone) { PutBytes(name, WavBytes(tone)); }

bool SoundTest::PutOgg(const std::string& name, const Tone& tone) {
  const std::string wav = (folder_.path() / (name + ".source.wav")).string();
  const std::string ogg = (folder_.path() / name).string();
  PutBytes(name + ".source.wav", WavBytes(tone));
  std::vector<std::string> args = {"oggenc", "-Q", "-q", "4", "-o", ogg, wav};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawn(&pid, "/usr/bin/oggenc", nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void SoundTest::Start(const advasm::Program& program, const advasm::Label& park) {
  machine_ = std::make_unique<advtest::ScriptMachine>(program);
  AdvContext* c = machine_->ctx();
  AdvSoundConfigDefault(c->sound.config);
  AdvBgvInit(c);
  c->vm.scriptPointStack[0] = c->vm.labelBase + machine_->point(park);
  c->vm.depth = 1;
  c->vm.scriptPoint = c->vm.scriptPointStack[0];
}

void SoundTest::RunAt(const advasm::Label& label) {
  AdvContext* c = machine_->ctx();
  c->vm.scriptPoint = c->vm.labelBase + machine_->point(label);
  machine_->Run();
}

void SoundTest::Frames(int n) {
  for (int i = 0; i < n; ++i) {
    kuv::clock_begin_frame(frame_);
    machine_->EngineFrames(1);
    kuv::audio::run_reserved_loads();
    const size_t at = mixed_.size();
    mixed_.resize(at + kFramesPerTick * 2);
    kuv::audio::mix_frames(mixed_.data() + at, kFramesPerTick);
    ++frame_;
  }
  kuv::clock_begin_frame(frame_);
}

double SoundTest::RmsSide(int side, int from_ms, int length_ms) const {
  const size_t frames = mixed_.size() / 2;
  const size_t from = static_cast<size_t>(from_ms) * 48;
  const size_t end = std::min(frames, from + static_cast<size_t>(length_ms) * 48);
  double sum = 0;
  size_t count = 0;
  for (size_t i = from; i < end; ++i) {
    for (int c = 0; c < 2; ++c) {
      if (side >= 0 && c != side) continue;
      sum += double{mixed_[2 * i + c]} * mixed_[2 * i + c];
      ++count;
    }
  }
  return count ? std::sqrt(sum / count) : 0.0;
}

double SoundTest::ToneLevel(double hz, int from_ms, int length_ms) const {
  const size_t frames = mixed_.size() / 2;
  const size_t from = static_cast<size_t>(from_ms) * 48;
  const size_t end = std::min(frames, from + static_cast<size_t>(length_ms) * 48);
  double re = 0, im = 0;
  for (size_t i = from; i < end; ++i) {
    const double phase = 2.0 * M_PI * hz * static_cast<double>(i) / kRate;
    re += mixed_[2 * i] * std::cos(phase);
    im += mixed_[2 * i] * std::sin(phase);
  }
  const double n = static_cast<double>(end > from ? end - from : 1);
  return 2.0 * std::sqrt(re * re + im * im) / n;
}

double SoundTest::Rms(int from_ms, int length_ms) const { return RmsSide(-1, from_ms, length_ms); }

}  // namespace soundtest
