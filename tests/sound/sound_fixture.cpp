/*
 * Runs script snippets on an engine whose time moves only by frame count, and keeps the mixed
 * sound for measuring. SetUp changes process-wide options, mixer and clock; TearDown resets the
 * mixer and restores the game folder. Start builds the machine and must come before RunAt or
 * Frames. RunAt executes commands at the current frame's time without producing samples, while
 * Frames moves time on and appends stereo samples, which the level functions read by millisecond.
 */
#include "sound/sound_fixture.h"

#include <cmath>
#include <fstream>

#include "kuv/audio/audio.h"
#include "kuv/audio/mixer.h"
#include "kuv/core/clock.h"
#include "kuv/core/options.h"
#include "kuv/core/platform_state.h"
#include "platform/file.h"
#include "sound/sound_settings.h"
#include "support/wav_files.h"

namespace soundtest {
namespace {

constexpr int kRate = 48000;
constexpr size_t kFramesPerTick = kRate / 60;

}  // namespace

std::vector<uint8_t> WavBytes(const Tone& t) {
  const size_t frames = static_cast<size_t>(std::llround(t.seconds * kRate));
  return advtest::PcmWavBytes(kRate, 1, 16, advtest::SineSamples(t.hz, t.amplitude, kRate, 1, frames));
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
  return advtest::EncodeOgg(wav, ogg);
}

void SoundTest::Start(const advasm::Program& program, const advasm::Label& park) {
  machine_ = std::make_unique<advtest::ScriptMachine>(program);
  AdvContext* c = machine_->ctx();
  AdvSoundConfigDefault(c->sound.config);
  AdvBgvInit(c);
  // The park is the bottom entry of the script-point stack. RunAt later replaces only scriptPoint
  // and leaves this entry alone.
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
    // Loads reserved by the engine frame run before its 800 samples per side are mixed, so a sound
    // started in a frame can be heard in that same frame.
    kuv::audio::run_reserved_loads();
    const size_t at = mixed_.size();
    mixed_.resize(at + kFramesPerTick * 2);
    kuv::audio::mix_frames(mixed_.data() + at, kFramesPerTick);
    ++frame_;
  }
  // Moves the clock to the coming frame, so that a RunAt after this is timed there and not at the
  // frame already mixed.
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
  // A window past the end of the capture reads as 0.0, the same as silence.
  return count ? std::sqrt(sum / count) : 0.0;
}

double SoundTest::ToneLevel(double hz, int from_ms, int length_ms) const {
  const size_t frames = mixed_.size() / 2;
  const size_t from = static_cast<size_t>(from_ms) * 48;
  const size_t end = std::min(frames, from + static_cast<size_t>(length_ms) * 48);
  double re = 0, im = 0;
  // Correlating with both a cosine and a sine makes the tone's phase irrelevant, and 2 / n scales
  // the result to its amplitude. In 100 ms, 440 Hz has 44 whole periods and 660 Hz has 66, so the
  // other tone cancels out.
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
