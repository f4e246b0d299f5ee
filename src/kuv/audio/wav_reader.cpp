// A small reader of WAV files: RIFF (or RF64) chunks, one "fmt " before one "data", every field
// checked; integer, float and G.711 samples, plain or extensible, 1..8 channels.
#include <algorithm>
#include <cmath>
#include <cstdio>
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
uint64_t u64(const uint8_t* p) { return u32(p) | (uint64_t{u32(p + 4)} << 32); }

enum class Encoding { kInteger, kFloat, kALaw, kMuLaw };

struct Format {
  Encoding encoding = Encoding::kInteger;
  int channels = 0;
  int rate = 0;
  int bits = 0;
  int block = 0;
  uint32_t mask = 0;  // speaker positions, from an extensible header
};

constexpr uint16_t kTagPcm = 1;
constexpr uint16_t kTagFloat = 3;
constexpr uint16_t kTagALaw = 6;
constexpr uint16_t kTagMuLaw = 7;
constexpr uint16_t kTagExtensible = 0xFFFE;
// The sub-format GUID of an extensible header is the format tag followed by these 14 bytes.
constexpr uint8_t kGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                   0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

struct Codec {
  uint16_t tag;
  const char* name;
};

// Encodings other writers use that this reader does not decode, named in the error.
constexpr Codec kRefused[] = {
    {0x0002, "MS ADPCM"}, {0x0011, "IMA ADPCM"}, {0x0031, "GSM 6.10"}, {0x0050, "MPEG"},
    {0x0055, "MP3"},      {0x0092, "AC-3"},      {0x00FF, "AAC"},      {0x2000, "AC-3"},
};

bool refuse_tag(uint16_t tag, std::string& error) {
  const char* name = "an unknown encoding";
  for (const Codec& c : kRefused)
    if (c.tag == tag) name = c.name;
  char text[96];
  std::snprintf(text, sizeof text, "%s (format 0x%04X) is not supported", name, tag);
  error = text;
  return false;
}

bool read_encoding(uint16_t tag, Format& f, std::string& error) {
  switch (tag) {
    case kTagPcm: f.encoding = Encoding::kInteger; return true;
    case kTagFloat: f.encoding = Encoding::kFloat; return true;
    case kTagALaw: f.encoding = Encoding::kALaw; return true;
    case kTagMuLaw: f.encoding = Encoding::kMuLaw; return true;
    default: return refuse_tag(tag, error);
  }
}

bool sample_size_fits(const Format& f) {
  switch (f.encoding) {
    case Encoding::kInteger: return f.bits == 8 || f.bits == 16 || f.bits == 24 || f.bits == 32;
    case Encoding::kFloat: return f.bits == 32 || f.bits == 64;
    default: return f.bits == 8;
  }
}

// cbSize 22, valid bits, channel mask, then the sub-format GUID.
bool read_extensible(const uint8_t* p, uint32_t size, Format& f, std::string& error) {
  if (size < 40 || u16(p + 16) < 22) return fail(error, "extensible fmt chunk too short");
  const uint16_t valid_bits = u16(p + 18);
  if (valid_bits == 0 || valid_bits > f.bits) return fail(error, "bad valid bits");
  f.mask = u32(p + 20);
  if (std::memcmp(p + 26, kGuidTail, sizeof kGuidTail) != 0)
    return fail(error, "unknown extensible sub-format");
  return read_encoding(u16(p + 24), f, error);
}

bool read_format(const uint8_t* p, uint32_t size, Format& f, std::string& error) {
  if (size < 16) return fail(error, "fmt chunk too short");
  const uint16_t tag = u16(p);
  f.channels = u16(p + 2);
  f.rate = static_cast<int>(u32(p + 4));
  const uint32_t byte_rate = u32(p + 8);
  f.block = u16(p + 12);
  f.bits = u16(p + 14);
  if (!(tag == kTagExtensible ? read_extensible(p, size, f, error) : read_encoding(tag, f, error)))
    return false;
  if (f.channels < 1) return fail(error, "no channels");
  if (f.channels > kMaxFileChannels) return fail(error, "more than 8 channels");
  if (f.rate < kMinFileRate || f.rate > kMaxFileRate) return fail(error, "bad sample rate");
  if (!sample_size_fits(f)) return fail(error, "unsupported sample size");
  if (f.block != f.channels * f.bits / 8) return fail(error, "bad block align");
  if (byte_rate != static_cast<uint32_t>(f.rate) * static_cast<uint32_t>(f.block))
    return fail(error, "bad byte rate");
  return true;
}

int16_t from_float(double v) {
  if (!(v == v)) return 0;  // NaN
  return static_cast<int16_t>(std::lrint(std::clamp(v * 32768.0, -32768.0, 32767.0)));
}

// G.711 as its standard gives it: sign, 3-bit exponent and 4-bit mantissa, bits inverted.
int16_t from_alaw(uint8_t code) {
  code ^= 0x55;
  const int exponent = (code >> 4) & 7;
  int magnitude = ((code & 0x0F) << 4) + 8;
  if (exponent) magnitude = (magnitude + 0x100) << (exponent - 1);
  return static_cast<int16_t>(code & 0x80 ? magnitude : -magnitude);
}

int16_t from_mulaw(uint8_t code) {
  code = static_cast<uint8_t>(~code);
  const int exponent = (code >> 4) & 7;
  const int magnitude = ((((code & 0x0F) << 3) + 0x84) << exponent) - 0x84;
  return static_cast<int16_t>(code & 0x80 ? -magnitude : magnitude);
}

int16_t sample16(const uint8_t* p, const Format& f) {
  switch (f.encoding) {
    case Encoding::kALaw: return from_alaw(p[0]);
    case Encoding::kMuLaw: return from_mulaw(p[0]);
    case Encoding::kFloat: {
      if (f.bits == 64) {
        const uint64_t bits = u64(p);
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return from_float(v);
      }
      const uint32_t bits = u32(p);
      float v;
      std::memcpy(&v, &bits, sizeof v);
      return from_float(v);
    }
    case Encoding::kInteger: break;
  }
  switch (f.bits) {
    case 8: return static_cast<int16_t>((p[0] - 128) << 8);
    case 16: return static_cast<int16_t>(u16(p));
    case 24: return static_cast<int16_t>(u16(p + 1));
    default: return static_cast<int16_t>(u16(p + 2));
  }
}

// A last frame cut short (a file cut inside its data) is left out. More than two channels are
// mixed down to stereo a frame at a time.
bool read_samples(const uint8_t* p, size_t size, const Format& f, Pcm& out, std::string& error) {
  const size_t frames = size / static_cast<size_t>(f.block);
  if (frames > kMaxFrames) return fail(error, "sound too long");
  const int bytes = f.bits / 8;
  out.rate = f.rate;
  out.file_channels = f.channels;
  out.channels = std::min(f.channels, 2);
  if (f.channels <= 2) {
    const size_t count = frames * static_cast<size_t>(f.channels);
    out.samples.resize(count);
    for (size_t i = 0; i < count; ++i) out.samples[i] = sample16(p + i * bytes, f);
    return true;
  }
  uint32_t speakers[kMaxFileChannels];
  wav_speakers(f.mask, f.channels, speakers);
  const StereoDownmix downmix(speakers, f.channels);
  out.samples.reserve(frames * 2);
  int16_t frame[kMaxFileChannels];
  for (size_t i = 0; i < frames; ++i) {
    const uint8_t* at = p + i * static_cast<size_t>(f.block);
    for (int c = 0; c < f.channels; ++c) frame[c] = sample16(at + c * bytes, f);
    downmix.append(frame, 1, out.samples);
  }
  return true;
}

bool printable(const uint8_t* id) {
  return std::all_of(id, id + 4, [](uint8_t c) { return c >= 0x20 && c < 0x7F; });
}

// The length of the data chunk at CHUNK, ROOM bytes after its header. A size past the end is that
// of a writer that could not go back to fill it in (a pipe leaves 0xFFFFFFFF, some streaming
// writers 0) or of a file cut short: the data ends with the file. A size of 0 followed by anything
// but another chunk is a size never filled in as well. RF64 keeps the size in its "ds64" chunk.
size_t data_length(const uint8_t* chunk, size_t room, uint64_t ds64_data) {
  uint64_t length = u32(chunk + 4);
  if (length == 0xFFFFFFFF && ds64_data) length = ds64_data;
  if (length == 0 && room >= 8) {
    const uint8_t* next = chunk + 8;
    const bool chunk_follows = printable(next) && size_t{u32(next + 4)} <= room - 8;
    if (!chunk_follows) length = room;
  }
  return static_cast<size_t>(std::min<uint64_t>(length, room));
}

// The first chunk of an RF64 file, AVAILABLE bytes long at most: RIFF size, data size and sample
// count, 64 bits each.
bool read_ds64(const uint8_t* chunk, size_t available, uint64_t& data_size, std::string& error) {
  if (available < 8 + 24 || std::memcmp(chunk, "ds64", 4) != 0 || u32(chunk + 4) < 24)
    return fail(error, "RF64 file without a ds64 chunk");
  data_size = u64(chunk + 16);
  return true;
}

}  // namespace

bool decode_wav(const uint8_t* data, size_t size, Pcm& out, std::string& error) {
  out = Pcm{};
  if (size >= 12 && std::memcmp(data, "RIFX", 4) == 0)
    return fail(error, "big-endian WAV (RIFX) is not supported");
  const bool rf64 = size >= 12 && std::memcmp(data, "RF64", 4) == 0;
  if (size < 12 || (!rf64 && std::memcmp(data, "RIFF", 4) != 0) || std::memcmp(data + 8, "WAVE", 4) != 0)
    return fail(error, "not a RIFF WAVE file");
  // A RIFF size past the end of the file, or 0 (never filled in), ends the file's chunks with it.
  const uint32_t riff = u32(data + 4);
  if (riff != 0 && riff < 4) return fail(error, "bad RIFF size");
  const size_t end = riff == 0 || rf64 ? size : std::min(size_t{riff} + 8, size);
  uint64_t ds64_data = 0;
  if (rf64 && !read_ds64(data + 12, end - 12, ds64_data, error)) return false;
  Format format;
  bool have_format = false;
  size_t at = 12;
  while (at + 8 <= end) {
    const uint8_t* chunk = data + at;
    const uint32_t chunk_size = u32(chunk + 4);
    const size_t room = end - at - 8;
    if (std::memcmp(chunk, "data", 4) == 0) {
      if (!have_format) return fail(error, "data before fmt");
      return read_samples(chunk + 8, data_length(chunk, room, ds64_data), format, out, error);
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
