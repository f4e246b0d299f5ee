// What the audio room offers the rest of the platform library (and tests) beyond the sound family.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace kuv::audio {

// Loads the data of every reserved sound (called when the frame ends, from kuv::audio_advance).
void run_reserved_loads();

// Mixes FRAMES stereo frames at 48 kHz into OUT (2 x FRAMES floats); headless and tests.
void mix_frames(float* out, size_t frames);

// Writes a 16-bit stereo 48 kHz WAV file as the mix goes along (--audio-out).
class WavWriter {
 public:
  ~WavWriter() { close(); }
  bool open(const std::string& path);
  void write(const float* stereo, size_t frames);
  void close();
  bool is_open() const { return file_ != nullptr; }

 private:
  void write_header();
  std::FILE* file_ = nullptr;
  uint64_t frames_ = 0;
};

}  // namespace kuv::audio
