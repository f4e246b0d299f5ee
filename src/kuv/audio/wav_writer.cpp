// The captured mix as a 16-bit stereo 48 kHz WAV file; the header is kept current as it grows.
#include <algorithm>
#include <cmath>

#include "kuv/audio/audio.h"
#include "kuv/audio/mixer.h"

namespace kuv::audio {
namespace {

void put16(uint8_t* p, uint32_t v) { p[0] = v & 0xFF, p[1] = (v >> 8) & 0xFF; }
void put32(uint8_t* p, uint32_t v) { put16(p, v & 0xFFFF), put16(p + 2, v >> 16); }

// The scale is 32767 on both sides: -1.0 gives -32767, and anything beyond the range is clipped
// first.
int16_t to16(float v) {
  const float clipped = std::min(std::max(v, -1.0f), 1.0f);
  return static_cast<int16_t>(std::lrint(clipped * 32767.0f));
}

// The RIFF size counts 36 header bytes besides the data and has to fit 32 bits.
constexpr uint32_t kMaxDataBytes = 0xFFFFFFFFu - 36;

}  // namespace

// A file still open is finished first. When the new one cannot be created, file_ stays null and
// write and close do nothing.
bool WavWriter::open(const std::string& path) {
  close();
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) return false;
  frames_ = 0;
  write_header();
  return true;
}

// Writes the whole header at the start of the file, then goes back to where the samples ended.
// Three frames make 12 data bytes and a RIFF size of 48.
void WavWriter::write_header() {
  const uint64_t bytes = std::min<uint64_t>(frames_ * 4, kMaxDataBytes);
  uint8_t h[44];
  std::copy_n("RIFF", 4, h);
  put32(h + 4, static_cast<uint32_t>(36 + bytes));
  std::copy_n("WAVEfmt ", 8, h + 8);
  put32(h + 16, 16);
  put16(h + 20, 1);                // PCM
  put16(h + 22, 2);                // stereo
  put32(h + 24, kOutputRate);
  put32(h + 28, kOutputRate * 4);  // byte rate
  put16(h + 32, 4);                // block align
  put16(h + 34, 16);               // bits
  std::copy_n("data", 4, h + 36);
  put32(h + 40, static_cast<uint32_t>(bytes));
  const long at = std::ftell(file_);
  std::fseek(file_, 0, SEEK_SET);
  std::fwrite(h, 1, sizeof h, file_);
  // At the first call the position was 0: staying behind the header puts the samples there.
  if (at > 0) std::fseek(file_, at, SEEK_SET);
}

// STEREO holds two interleaved floats a frame. Blocks that come once the data has reached the
// limit are dropped.
void WavWriter::write(const float* stereo, size_t frames) {
  if (!file_ || frames_ * 4 >= kMaxDataBytes) return;
  std::vector<uint8_t> bytes(frames * 4);
  for (size_t i = 0; i < frames * 2; ++i) put16(&bytes[2 * i], static_cast<uint16_t>(to16(stereo[i])));
  std::fwrite(bytes.data(), 1, bytes.size(), file_);
  frames_ += frames;
  write_header();
}

void WavWriter::close() {
  if (!file_) return;
  write_header();
  std::fclose(file_);
  file_ = nullptr;
}

}  // namespace kuv::audio
