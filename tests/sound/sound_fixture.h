// Helpers of the sound tests: a script machine in a temporary game folder with tiny generated
// WAV (and Ogg) files, run frame by frame on the virtual clock with the mix captured.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "advasm/program.h"
#include "core/context.h"
#include "support/engine_machine.h"

namespace soundtest {

struct Tone {
  double seconds = 1.0;
  double hz = 440.0;
  double amplitude = 0.5;
};

std::vector<uint8_t> WavBytes(const Tone& tone);

class SoundTest : public ::testing::Test {
 protected:
  static constexpr int kScreenWidth = 1280;

  void SetUp() override;
  void TearDown() override;

  // Files in the game folder.
  void PutWav(const std::string& name, const Tone& tone = {});
  void PutBytes(const std::string& name, const std::vector<uint8_t>& bytes);
  // The Ogg file NAME made from TONE with oggenc; false when it cannot be made.
  bool PutOgg(const std::string& name, const Tone& tone);

  // The program laid into a fresh engine with the default sound settings applied. Every run
  // stops at PARK (a pinned script point): snippets end with a jump there.
  void Start(const advasm::Program& program, const advasm::Label& park);
  // Runs the snippet at LABEL up to the park.
  void RunAt(const advasm::Label& label);
  // Whole engine frames on the virtual clock, each followed by its 1/60 s of mixed audio.
  void Frames(int n = 1);
  // One AdvScriptRun outside the frame loop.
  void Run() { machine_->Run(); }

  AdvContext* ctx() { return machine_->ctx(); }
  AdvSoundState& sound() { return machine_->ctx()->sound; }
  advtest::LogCapture& log() { return machine_->log(); }
  int32_t reg(int n) const { return machine_->reg(n); }
  int32_t user(int n) const { return machine_->user(n); }
  advtest::ScriptMachine& machine() { return *machine_; }

  // RMS of the captured mix (both sides) over [from_ms, from_ms + length_ms).
  double Rms(int from_ms, int length_ms) const;
  // RMS of one side (0 left, 1 right) over the same kind of window.
  double RmsSide(int side, int from_ms, int length_ms) const;
  // Amplitude of the HZ sine in the captured mix (left side) over a window of whole periods.
  double ToneLevel(double hz, int from_ms, int length_ms) const;
  int CapturedMs() const { return static_cast<int>(mixed_.size() / 2 / 48); }
  int NowMs() const { return static_cast<int>((frame_ - 1) * 1000 / 60); }

 private:
  advtest::TempFolder folder_;
  std::string saved_game_folder_;
  std::unique_ptr<advtest::ScriptMachine> machine_;
  std::vector<float> mixed_;
  int64_t frame_ = 1;
};

// A program of snippets, each ending at the park, with record 0 of File.dat taken by a name
// that is never played (file operand 0 means "nothing").
class ScriptedSoundTest : public SoundTest {
 protected:
  ScriptedSoundTest() { p_.file("0000"); }
  // One call, then back to the park.
  advasm::Label Snippet(std::string_view command, std::initializer_list<advasm::Operand> args, int result = 1) {
    advasm::Label l = p_.label_here();
    p_.call(command, result, args);
    p_.jmp(park_);
    return l;
  }
  void Begin() {
    p_.bind(park_);
    p_.nop();
    Start(p_, park_);
  }
  int32_t FileNo(std::string_view name) const { return static_cast<int32_t>(p_.file_number(name)); }

  advasm::Program p_;
  advasm::Label park_ = p_.label();
};

}  // namespace soundtest
