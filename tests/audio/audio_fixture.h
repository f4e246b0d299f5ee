// Helpers of the audio tests: tiny generated WAV and Ogg files in a temporary game folder, and
// measurements of the mixed signal.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/engine_machine.h"
#include "support/wav_files.h"

namespace audiotest {

// A sine tone as a PCM WAV file.
struct Tone {
  int rate = 48000;
  int channels = 1;
  int bits = 16;
  double seconds = 0.5;
  double hz = 440.0;
  double amplitude = 0.5;
};

std::vector<uint8_t> wav_bytes(const Tone& tone);
void write_file(const std::string& path, const std::vector<uint8_t>& bytes);

// Mixes MS milliseconds (48 frames each) and returns the stereo frames.
std::vector<float> mix_ms(int ms);
// Root mean square of one side (0 left, 1 right) or of both (-1) over frames [from, from+count).
double rms(const std::vector<float>& stereo, int side, size_t from = 0, size_t count = SIZE_MAX);
// Sign changes of the left side, i.e. twice the frequency times the duration of a sine.
int zero_crossings(const std::vector<float>& stereo, size_t from = 0, size_t count = SIZE_MAX);

// RMS of a full-scale sine of the given amplitude.
inline double sine_rms(double amplitude) { return amplitude / 1.4142135623730951; }

// A fresh mixer and a temporary game folder on the search path.
class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Writes TONE as NAME into the game folder and returns NAME.
  std::string put_wav(const std::string& name, const Tone& tone);
  std::string put_bytes(const std::string& name, const std::vector<uint8_t>& bytes);
  std::string path(const std::string& name) const { return (folder_.path() / name).string(); }

  advtest::TempFolder folder_;
  std::string saved_game_folder_;
};

}  // namespace audiotest
