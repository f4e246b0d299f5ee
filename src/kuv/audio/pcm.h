// Decoded sound data and the decoders that make it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kuv::audio {

// Interleaved signed 16-bit samples at the file's own rate; 1 or 2 channels.
struct Pcm {
  std::vector<int16_t> samples;
  int rate = 0;
  int channels = 0;
  size_t frames() const { return channels ? samples.size() / static_cast<size_t>(channels) : 0; }
};

// Limits shared by the decoders: longer or stranger files are refused.
constexpr int kMinFileRate = 1000;
constexpr int kMaxFileRate = 384000;
constexpr size_t kMaxFrames = size_t{48000} * 60 * 20;  // 20 minutes at 48 kHz
constexpr size_t kMaxFileBytes = size_t{256} << 20;

// PCM WAV (8, 16, 24 or 32 bits, 1 or 2 channels). Every header field is checked.
bool decode_wav(const uint8_t* data, size_t size, Pcm& out, std::string& error);
// Ogg Vorbis through libvorbisfile.
bool decode_ogg(const uint8_t* data, size_t size, Pcm& out, std::string& error);
// Chooses the decoder from the content ("RIFF" or "OggS"), not from the name.
bool decode_sound(const uint8_t* data, size_t size, Pcm& out, std::string& error);

// Reads NAME through the platform's search path. Returns false silently when the file is absent;
// a file that is present but unreadable or undecodable logs one line and returns false.
bool load_sound_file(const char* name, Pcm& out);

}  // namespace kuv::audio
