// Decoded sound data and the decoders that make it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kuv::audio {

// Interleaved signed 16-bit samples at the file's own rate; 1 or 2 channels (a file of more
// channels is mixed down to stereo at load time; FILE_CHANNELS keeps its own count).
struct Pcm {
  std::vector<int16_t> samples;
  int rate = 0;
  int channels = 0;
  int file_channels = 0;
  size_t frames() const { return channels ? samples.size() / static_cast<size_t>(channels) : 0; }
};

// Limits shared by the decoders: longer or stranger files are refused.
constexpr int kMinFileRate = 1000;
constexpr int kMaxFileRate = 384000;
constexpr size_t kMaxFrames = size_t{48000} * 60 * 20;  // 20 minutes at 48 kHz
constexpr size_t kMaxFileBytes = size_t{256} << 20;
constexpr int kMaxFileChannels = 8;

// Speaker positions, the bits of the WAV channel mask.
enum Speaker : uint32_t {
  kFrontLeft = 0x1, kFrontRight = 0x2, kFrontCenter = 0x4, kLowFrequency = 0x8, kBackLeft = 0x10,
  kBackRight = 0x20, kFrontLeftOfCenter = 0x40, kFrontRightOfCenter = 0x80, kBackCenter = 0x100,
  kSideLeft = 0x200, kSideRight = 0x400,
};

// Mixes frames of 3..kMaxFileChannels channels down to stereo: each speaker feeds the side it is on
// (centre and back centre both sides, at -3 dB and -6 dB; surrounds at -3 dB; the LFE channel is
// left out) and each side is scaled by the sum of its weights, so no sum can clip.
class StereoDownmix {
 public:
  // SPEAKERS[i] is the position of channel i; 0 is a channel without a position (not heard).
  StereoDownmix(const uint32_t* speakers, int channels);
  void append(const int16_t* frames, size_t count, std::vector<int16_t>& out) const;

 private:
  int channels_;
  float left_[kMaxFileChannels] = {}, right_[kMaxFileChannels] = {};
};

// The positions of CHANNELS channels given by a channel MASK (its set bits in order); a mask of
// another number of speakers than channels, or 0, gives the usual layout of that many channels.
void wav_speakers(uint32_t mask, int channels, uint32_t* speakers);

// WAV: integer PCM (8, 16, 24, 32 bits), IEEE float (32, 64 bits), A-law and mu-law, plain or
// extensible, 1..8 channels, RIFF or RF64. Every header field is checked; other encodings are
// refused by name.
bool decode_wav(const uint8_t* data, size_t size, Pcm& out, std::string& error);
// Ogg Vorbis through libvorbisfile.
bool decode_ogg(const uint8_t* data, size_t size, Pcm& out, std::string& error);
// Chooses the decoder from the content ("RIFF", "RF64", "RIFX" or "OggS"), not from the name.
bool decode_sound(const uint8_t* data, size_t size, Pcm& out, std::string& error);

// Reads NAME through the platform's search path. Returns false silently when the file is absent;
// a file that is present but unreadable or undecodable logs one line and returns false.
bool load_sound_file(const char* name, Pcm& out);

}  // namespace kuv::audio
