// A small reader of PCM WAV files: RIFF chunks, one "fmt " before one "data", every field checked.
#include <algorithm>
#include <cstring>

#include "kuv/audio/pcm.h"

namespace kuv::audio {
namespace {

bool fail(std::string& error, const char* message) {
  error = message;
  return false;
}

uint32_t u32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24); }
uint16_t u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

struct Format {
  int channels = 0;
  int rate = 0;
  int bits = 0;
  int block = 0;
};

constexpr uint16_t kTagPcm = 1;
constexpr uint16_t kTagExtensible = 0xFFFE;

bool read_format(const uint8_t* p, uint32_t size, Format& f, std::string& error) {
  if (size < 16) return fail(error, "fmt chunk too short");
  const uint16_t tag = u16(p);
  f.channels = u16(p + 2);
  f.rate = static_cast<int>(u32(p + 4));
  const uint32_t byte_rate = u32(p + 8);
  f.block = u16(p + 12);
  f.bits = u16(p + 14);
  if (tag == kTagExtensible) {
    // cbSize 22, valid bits, channel mask, then the sub-format GUID whose first word is the tag.
    if (size < 40 || u16(p + 16) < 22) return fail(error, "extensible fmt chunk too short");
    const uint16_t valid_bits = u16(p + 18);
    if (valid_bits == 0 || valid_bits > f.bits) return fail(error, "bad valid bits");
    if (u16(p + 24) != kTagPcm) return fail(error, "not PCM");
  } else if (tag != kTagPcm) {
    return fail(error, "not PCM");
  }
  if (f.channels < 1 || f.channels > 2) return fail(error, "unsupported channel count");
  if (f.rate < kMinFileRate || f.rate > kMaxFileRate) return fail(error, "bad sample rate");
  if (f.bits != 8 && f.bits != 16 && f.bits != 24 && f.bits != 32)
    return fail(error, "unsupported sample size");
  if (f.block != f.channels * f.bits / 8) return fail(error, "bad block align");
  if (byte_rate != static_cast<uint32_t>(f.rate) * static_cast<uint32_t>(f.block))
    return fail(error, "bad byte rate");
  return true;
}

int16_t sample16(const uint8_t* p, int bits) {
  switch (bits) {
    case 8: return static_cast<int16_t>((p[0] - 128) << 8);
    case 16: return static_cast<int16_t>(u16(p));
    case 24: return static_cast<int16_t>(u16(p + 1));
    default: return static_cast<int16_t>(u16(p + 2));
  }
}

// A last frame cut short (a file cut inside its data) is left out.
bool read_samples(const uint8_t* p, size_t size, const Format& f, Pcm& out, std::string& error) {
  const size_t frames = size / static_cast<size_t>(f.block);
  if (frames > kMaxFrames) return fail(error, "sound too long");
  const int bytes = f.bits / 8;
  const size_t count = frames * static_cast<size_t>(f.channels);
  out.samples.resize(count);
  for (size_t i = 0; i < count; ++i) out.samples[i] = sample16(p + i * bytes, f.bits);
  out.rate = f.rate;
  out.channels = f.channels;
  return true;
}

}  // namespace

bool decode_wav(const uint8_t* data, size_t size, Pcm& out, std::string& error) {
  out = Pcm{};
  if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
    return fail(error, "not a RIFF WAVE file");
  // A RIFF or data size past the end of the file is that of a writer that could not go back to
  // write it (a pipe: 0xFFFFFFFF) or of a file cut short: the chunk ends with the file.
  const uint32_t riff = u32(data + 4);
  if (riff < 4) return fail(error, "bad RIFF size");
  const size_t end = std::min(size_t{riff} + 8, size);
  Format format;
  bool have_format = false;
  size_t at = 12;
  while (at + 8 <= end) {
    const uint8_t* chunk = data + at;
    const uint32_t chunk_size = u32(chunk + 4);
    const size_t room = end - at - 8;
    if (std::memcmp(chunk, "data", 4) == 0) {
      if (!have_format) return fail(error, "data before fmt");
      return read_samples(chunk + 8, std::min(size_t{chunk_size}, room), format, out, error);
    }
    if (chunk_size > room) return fail(error, "chunk passes the end of the file");
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (have_format) return fail(error, "two fmt chunks");
      if (!read_format(chunk + 8, chunk_size, format, error)) return false;
      have_format = true;
    }
    at += 8 + size_t{chunk_size} + (chunk_size & 1);
  }
  return fail(error, have_format ? "no data chunk" : "no fmt chunk");
}

}  // namespace kuv::audio
