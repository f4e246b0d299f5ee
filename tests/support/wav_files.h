// WAV files as the sound tests, the fuzz seeds and the benchmarks write them: a plain PCM file of
// given samples, or any header, chunk layout and sizes a reader must cope with; and their Ogg
// Vorbis encodes.
#pragma once
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "util/bytes.h"

namespace advtest {

// One chunk: a four-letter id and its body (an odd body gets its pad byte).
using WavChunk = std::pair<std::string, std::vector<uint8_t>>;

struct WavFile {
  std::string magic = "RIFF";  // or "RF64" (with a "ds64" chunk first), "RIFX"
  uint16_t format = 1;  // 1 PCM, 3 float, 6 A-law, 7 mu-law, 0xFFFE extensible, or any other
  int channels = 1;
  int rate = 48000;
  int bits = 16;
  // The extensible header's fields (format 0xFFFE): sub-format tag, valid bits (unset: bits),
  // speakers.
  uint16_t sub_format = 1;
  std::optional<int> valid_bits;
  uint32_t channel_mask = 0;
  std::vector<uint8_t> data;  // the sample bytes
  std::vector<WavChunk> before_fmt, before_data, after_data;
  // Written in place of the true sizes when set (a writer that could not go back, a bad file).
  std::optional<uint32_t> riff_size, data_size, byte_rate;
  std::optional<int> block_align;
};

// The sample bytes of VALUES (-1..1, interleaved): 8 bits unsigned, 16, 24 and 32 bits signed,
// rounded to the nearest step of the size.
inline std::vector<uint8_t> PcmSampleBytes(const std::vector<double>& values, int bits) {
  adv::ByteWriter out;
  const double full = std::ldexp(1.0, bits - 1) - 1.0;
  for (double v : values) {
    const int64_t s = std::llround(v * full);
    const uint32_t word = static_cast<uint32_t>(bits == 8 ? s + 128 : s);
    for (int i = 0; i < bits / 8; ++i) out.u8(static_cast<uint8_t>(word >> (8 * i)));
  }
  return out.buffer();
}

// FRAMES frames of a sine of HZ at AMPLITUDE, the same on every channel.
inline std::vector<double> SineSamples(double hz, double amplitude, int rate, int channels, size_t frames) {
  std::vector<double> v;
  v.reserve(frames * static_cast<size_t>(channels));
  for (size_t i = 0; i < frames; ++i) {
    const double s = amplitude * std::sin(2.0 * M_PI * hz * static_cast<double>(i) / rate);
    for (int c = 0; c < channels; ++c) v.push_back(s);
  }
  return v;
}

inline std::vector<uint8_t> WavBytes(const WavFile& f) {
  const bool extensible = f.format == 0xFFFE;
  const int block = f.block_align.value_or(f.channels * f.bits / 8);
  adv::ByteWriter out;
  auto chunk = [&out](const std::string& id, const std::vector<uint8_t>& body) {
    out.bytes(id.data(), 4);
    out.u32(static_cast<uint32_t>(body.size()));
    out.bytes(body.data(), body.size());
    if (body.size() & 1) out.u8(0);
  };
  out.bytes(f.magic.data(), 4);
  out.u32(0);  // filled in below
  out.bytes("WAVE", 4);
  for (const WavChunk& c : f.before_fmt) chunk(c.first, c.second);
  adv::ByteWriter fmt;
  fmt.u16(f.format);
  fmt.u16(static_cast<uint16_t>(f.channels));
  fmt.u32(static_cast<uint32_t>(f.rate));
  fmt.u32(f.byte_rate.value_or(static_cast<uint32_t>(f.rate * block)));
  fmt.u16(static_cast<uint16_t>(block));
  fmt.u16(static_cast<uint16_t>(f.bits));
  if (extensible) {
    static const uint8_t kGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                          0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    fmt.u16(22);
    fmt.u16(static_cast<uint16_t>(f.valid_bits.value_or(f.bits)));
    fmt.u32(f.channel_mask);
    fmt.u16(f.sub_format);
    fmt.bytes(kGuidTail, sizeof kGuidTail);
  }
  chunk("fmt ", fmt.buffer());
  for (const WavChunk& c : f.before_data) chunk(c.first, c.second);
  out.bytes("data", 4);
  out.u32(f.data_size.value_or(static_cast<uint32_t>(f.data.size())));
  out.bytes(f.data.data(), f.data.size());
  if (f.data.size() & 1) out.u8(0);
  for (const WavChunk& c : f.after_data) chunk(c.first, c.second);
  out.patch_u32(4, f.riff_size.value_or(static_cast<uint32_t>(out.size() - 8)));
  return out.buffer();
}

// A plain PCM file of VALUES (-1..1, interleaved).
inline std::vector<uint8_t> PcmWavBytes(int rate, int channels, int bits, const std::vector<double>& values) {
  WavFile f;
  f.rate = rate, f.channels = channels, f.bits = bits;
  f.data = PcmSampleBytes(values, bits);
  return WavBytes(f);
}

// Encodes the WAV file WAV_PATH into the Ogg Vorbis file OGG_PATH with oggenc (run directly, no
// shell); false when it cannot.
inline bool EncodeOgg(const std::string& wav_path, const std::string& ogg_path) {
  std::vector<std::string> args = {"oggenc", "-Q", "-q", "4", "-o", ogg_path, wav_path};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  int status = 0;
  return posix_spawn(&pid, "/usr/bin/oggenc", nullptr, nullptr, argv.data(), environ) == 0 &&
         waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace advtest
