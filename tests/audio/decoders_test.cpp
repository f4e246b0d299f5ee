// The WAV reader (every header field), the Ogg decoder, and loading by content.
#include <cmath>
#include <cstring>

#include "audio/audio_fixture.h"
#include "kuv/audio/pcm.h"
#include "platform/sound.h"

namespace audiotest {
namespace {

using kuv::audio::Pcm;

// Each sample is widened to int before abs, since 32768 does not fit int16_t. A peak sample of
// 16384 gives 0.5.
double peak(const Pcm& pcm) {
  int m = 0;
  for (int16_t s : pcm.samples) m = std::max(m, std::abs(int{s}));
  return m / 32768.0;
}

struct GoodCase {
  const char* what;
  int bits;
  int channels;
  int rate;
};

// Whatever the file's sample size, the decoder delivers 16-bit samples, so one peak check serves
// all the layouts.
TEST(WavReader, ReadsEverySupportedSampleLayout) {
  const GoodCase cases[] = {
      {"8-bit mono", 8, 1, 22050},   {"16-bit mono", 16, 1, 44100}, {"16-bit stereo", 16, 2, 48000},
      {"24-bit stereo", 24, 2, 96000}, {"32-bit mono", 32, 1, 8000},  {"8-bit stereo", 8, 2, 11025},
  };
  for (const GoodCase& c : cases) {
    SCOPED_TRACE(c.what);
    Tone tone;
    tone.bits = c.bits, tone.channels = c.channels, tone.rate = c.rate, tone.seconds = 0.1;
    const auto bytes = wav_bytes(tone);
    Pcm pcm;
    std::string error;
    ASSERT_TRUE(kuv::audio::decode_wav(bytes.data(), bytes.size(), pcm, error)) << error;
    EXPECT_EQ(pcm.rate, c.rate);
    EXPECT_EQ(pcm.channels, c.channels);
    // Rounds as wav_bytes does: 0.1 s at 11025 Hz is 1102.5 frames, which both sides take as 1103.
    EXPECT_EQ(pcm.frames(), static_cast<size_t>(std::lround(0.1 * c.rate)));
    // The tolerance leaves room for 8-bit samples, whose step is 1/128, or about 0.008.
    EXPECT_NEAR(peak(pcm), 0.5, 0.01);
  }
}

// A 16-bit mono file with extra chunks: an odd-sized one (padded) before "fmt ", "LIST" before data.
TEST(WavReader, SkipsUnknownChunksAndTheirPadding) {
  // The three bytes of "junk" are followed by one pad byte, since RIFF chunks start at even
  // offsets. A reader that advanced by 3 instead of 4 would look for the "fmt " name one byte
  // early.
  advtest::WavFile f;
  f.data = advtest::PcmSampleBytes(advtest::SineSamples(440, 0.5, 48000, 1, 480), 16);
  f.before_fmt = {{"junk", {1, 2, 3}}};
  f.before_data = {{"LIST", {'I', 'N', 'F', 'O'}}};
  const auto b = advtest::WavBytes(f);
  Pcm pcm;
  std::string error;
  ASSERT_TRUE(kuv::audio::decode_wav(b.data(), b.size(), pcm, error)) << error;
  EXPECT_EQ(pcm.frames(), 480u);
}

// The extensible header: its sub-format, valid bits, channel mask and GUID.
TEST(WavReader, ReadsExtensibleHeadersOfEverySubFormatAndRefusesBadOnes) {
  // The error strings are compared exactly, so rewording a decoder message means changing this
  // table as well.
  const struct {
    const char* what;
    uint16_t sub_format;
    int bits, valid_bits, channels;
    uint32_t mask;
    const char* error;  // nullptr: read
  } cases[] = {
      {"16-bit PCM", 1, 16, 16, 1, 0x4, nullptr},
      {"20 valid bits of 24", 1, 24, 20, 2, 0x3, nullptr},
      {"32-bit float", 3, 32, 32, 2, 0x3, nullptr},
      {"64-bit float", 3, 64, 64, 1, 0x4, nullptr},
      {"A-law", 6, 8, 8, 1, 0, nullptr},
      {"mu-law", 7, 8, 8, 2, 0, nullptr},
      {"5.1 with its mask", 1, 16, 16, 6, 0x3F, nullptr},
      {"5.1 with a mask of two speakers", 1, 16, 16, 6, 0x3, nullptr},
      {"16-bit float", 3, 16, 16, 1, 0, "unsupported sample size"},
      {"valid bits 0", 1, 16, 0, 1, 0, "bad valid bits"},
      {"valid bits above the size", 1, 16, 17, 1, 0, "bad valid bits"},
      {"ADPCM", 2, 4, 4, 1, 0, "MS ADPCM (format 0x0002) is not supported"},
      {"nine channels", 1, 16, 16, 9, 0x1FF, "more than 8 channels"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    advtest::WavFile f;
    f.format = 0xFFFE, f.sub_format = c.sub_format, f.bits = c.bits, f.channels = c.channels;
    f.valid_bits = c.valid_bits, f.channel_mask = c.mask;
    // Room for 480 frames: six channels of 16 bits need 5760 bytes. The 4-bit case is counted as 8
    // bits, giving 480 bytes. Zeros are enough because only the frame and channel counts are
    // checked.
    f.data.assign(static_cast<size_t>(480 * c.channels * std::max(c.bits, 8) / 8), 0);
    const auto b = advtest::WavBytes(f);
    Pcm pcm;
    std::string error;
    const bool read = kuv::audio::decode_wav(b.data(), b.size(), pcm, error);
    if (c.error) {
      EXPECT_FALSE(read);
      EXPECT_EQ(error, c.error);
    } else {
      ASSERT_TRUE(read) << error;
      EXPECT_EQ(pcm.frames(), 480u);
      // More than two channels come out as stereo, while file_channels keeps the file's own count:
      // 5.1 gives 2 and 6, mono gives 1 and 1.
      EXPECT_EQ(pcm.channels, std::min(c.channels, 2));
      EXPECT_EQ(pcm.file_channels, c.channels);
    }
  }
  advtest::WavFile f;
  f.format = 0xFFFE, f.data.assign(960, 0);
  auto b = advtest::WavBytes(f);
  // The GUID begins at byte 44: 12 bytes of RIFF header, 8 of chunk header and 24 of format
  // fields. Byte 50 is therefore inside it but past the sub-format word at 44 and 45, which stays
  // valid, so the refusal has to come from comparing the rest of the GUID.
  b[50] ^= 1;  // the GUID after its first word
  Pcm pcm;
  std::string error;
  EXPECT_FALSE(kuv::audio::decode_wav(b.data(), b.size(), pcm, error));
  EXPECT_EQ(error, "unknown extensible sub-format");
}

// One change to a valid file: the low BYTES bytes of VALUE are written at OFFSET. For a cut, VALUE
// is the new file length and BYTES is unused.
struct BadCase {
  const char* what;
  size_t offset;  // into the 44-byte header of a 16-bit mono file; SIZE_MAX = cut the file there
  uint32_t value;
  int bytes;
};

TEST(WavReader, RefusesEveryBadHeaderField) {
  const BadCase cases[] = {
      {"RIFF magic", 0, 'X', 1},
      {"RIFF size below WAVE", 4, 2, 4},
      {"WAVE magic", 8, 'X', 1},
      {"fmt chunk too short", 16, 12, 4},
      {"fmt chunk past the end", 16, 100000, 4},
      {"float samples", 20, 3, 2},
      {"compressed samples", 20, 2, 2},
      {"no channels", 22, 0, 2},
      {"three channels", 22, 3, 2},
      {"rate zero", 24, 0, 4},
      {"rate too high", 24, 1000000, 4},
      {"byte rate", 28, 12345, 4},
      {"block align", 32, 4, 2},
      {"12-bit samples", 34, 12, 2},
      {"data chunk renamed (no data)", 36, 'X', 1},
      {"fmt chunk renamed (data before fmt)", 12, 'X', 1},
      {"cut inside the header", SIZE_MAX, 10, 0},
      {"cut after fmt", SIZE_MAX, 36, 0},
  };
  Tone tone;
  tone.seconds = 0.01;
  // The valid file is built once and copied for each case, so no change carries over into the
  // next. It holds 480 frames, 960 bytes of data after the header.
  const auto good = wav_bytes(tone);
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto b = good;
    if (c.offset == SIZE_MAX) {
      b.resize(c.value);
      // The RIFF size counts what follows its own 8 bytes, so a cut to 36 bytes stores 28. With
      // the size matching the shortened file, the refusal must come from what is missing. The
      // length check keeps the write inside the buffer.
      if (b.size() >= 8) {
        const uint32_t riff = static_cast<uint32_t>(b.size() - 8);
        std::memcpy(&b[4], &riff, 4);
      }
    } else {
      // WAV fields are little-endian: 100000 is written as A0 86 01 00.
      for (int i = 0; i < c.bytes; ++i) b[c.offset + i] = static_cast<uint8_t>(c.value >> (8 * i));
    }
    Pcm pcm;
    std::string error;
    EXPECT_FALSE(kuv::audio::decode_wav(b.data(), b.size(), pcm, error));
    // Only some message is required, not a particular one, because one changed field can break
    // several rules. Three channels, for example, also contradict the byte rate of 96000 and the
    // block align of 2.
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(pcm.samples.empty());
  }
}

// Sizes past the end of the file are those of a writer that could not go back (a pipe) or of a
// file cut short: the data ends with the file, and a last frame cut short is left out.
TEST(WavReader, SizesPastTheEndEndWithTheFile) {
  // A 16-bit mono frame is 2 bytes, so 101 bytes of data hold 50 whole frames and a data size of 7
  // holds 3.
  const struct {
    const char* what;
    uint32_t riff, data;  // 0: as written
    size_t cut;           // the file's length, 0: whole
    size_t frames;
  } cases[] = {
      {"written to a pipe", 0xFFFFFFFF, 0xFFFFFFFF, 0, 480},
      {"data size past the end", 0, 100000, 0, 480},
      {"cut inside a frame", 0, 0, 44 + 101, 50},
      {"data size not whole frames", 0, 7, 0, 3},
  };
  Tone tone;
  tone.seconds = 0.01;
  const auto good = wav_bytes(tone);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto b = good;
    // Offset 4 is the RIFF size and offset 40 the data size of the 44-byte header.
    if (c.riff) std::memcpy(&b[4], &c.riff, 4);
    if (c.data) std::memcpy(&b[40], &c.data, 4);
    if (c.cut) b.resize(c.cut);
    Pcm pcm;
    std::string error;
    ASSERT_TRUE(kuv::audio::decode_wav(b.data(), b.size(), pcm, error)) << error;
    EXPECT_EQ(pcm.frames(), c.frames);
    EXPECT_EQ(pcm.samples[0], reinterpret_cast<const int16_t*>(good.data() + 44)[0]);
  }
}

TEST(WavReader, RefusesTwoFormatChunks) {
  Tone tone;
  tone.seconds = 0.01;
  const auto plain = wav_bytes(tone);
  advtest::WavFile f;
  // Bytes 20 to 35 are the 16-byte body of a valid fmt chunk. The second chunk is thus well
  // formed, and what is refused is the repetition.
  f.before_data = {{"fmt ", std::vector<uint8_t>(plain.begin() + 20, plain.begin() + 36)}};
  const auto b = advtest::WavBytes(f);
  Pcm pcm;
  std::string error;
  EXPECT_FALSE(kuv::audio::decode_wav(b.data(), b.size(), pcm, error));
  EXPECT_EQ(error, "two fmt chunks");
}

// These tests load or encode real files and so need the game folder; the WavReader tests decode
// from memory.
class SoundFiles : public AudioTest {};

TEST_F(SoundFiles, DecodesOggVorbisAsEncoded) {
  Tone tone;
  tone.channels = 2, tone.rate = 44100, tone.seconds = 0.25;
  put_wav("tone.wav", tone);
  ASSERT_TRUE(advtest::EncodeOgg(path("tone.wav"), path("tone.ogg")));
  std::vector<uint8_t> bytes;
  {
    FILE* f = std::fopen(path("tone.ogg").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    int ch;
    while ((ch = std::fgetc(f)) != EOF) bytes.push_back(static_cast<uint8_t>(ch));
    std::fclose(f);
  }
  Pcm pcm;
  std::string error;
  ASSERT_TRUE(kuv::audio::decode_ogg(bytes.data(), bytes.size(), pcm, error)) << error;
  EXPECT_EQ(pcm.channels, 2);
  EXPECT_EQ(pcm.rate, 44100);
  // The count must be exact, 11025 frames: Vorbis works in blocks, and padding at the end must not
  // reach the samples.
  EXPECT_EQ(pcm.frames(), static_cast<size_t>(0.25 * 44100));
  // The tolerance is wider than for WAV because Vorbis is lossy.
  EXPECT_NEAR(peak(pcm), 0.5, 0.05);
  // A damaged stream is refused.
  bytes.resize(bytes.size() / 3);
  // A shortened stream alone could still decode up to the cut, so bytes near the start, where
  // Vorbis keeps its headers, are overwritten too. The shortened file must hold at least 200 bytes
  // for this.
  std::fill(bytes.begin() + 40, bytes.begin() + 200, 0x55);
  EXPECT_FALSE(kuv::audio::decode_ogg(bytes.data(), bytes.size(), pcm, error));
}

TEST_F(SoundFiles, LoadChoosesTheDecoderByContentNotName) {
  Tone tone;
  put_wav("wave_named.ogg", tone);
  const KuvHandle h = KuvSoundLoad("wave_named.ogg", 5, nullptr);
  EXPECT_NE(h, 0u);
  // A rate of 48000, that of the tone, shows that the WAV data was really read despite the .ogg
  // name.
  EXPECT_EQ(KuvSoundGetFreq(h), 48000);
}

TEST_F(SoundFiles, ABadFileFailsWithOneLogLineAnAbsentOneSilently) {
  advtest::LogCapture log;
  put_bytes("noise.wav", std::vector<uint8_t>(100, 0x42));
  Tone tone;
  auto cut = wav_bytes(tone);
  // Byte 22 is the low byte of the channel count; the high byte is already 0.
  cut[22] = 7;  // seven channels
  put_bytes("seven.wav", cut);
  EXPECT_EQ(KuvSoundLoad("noise.wav", 5, nullptr), 0u);
  EXPECT_EQ(KuvSoundLoad("seven.wav", 5, nullptr), 0u);
  EXPECT_EQ(KuvSoundLoad("absent.wav", 5, nullptr), 0u);
  // One line each for noise.wav and seven.wav; the absent file adds none.
  EXPECT_EQ(log.count("sound: cannot load"), 2);
  EXPECT_EQ(log.count("noise.wav"), 1);
  EXPECT_EQ(log.count("absent.wav"), 0);
}

TEST_F(SoundFiles, RefusesUnknownSoundTypes) {
  // The file exists, so the refusals below come from the type or the null name. Types 1 to 6 are
  // the valid ones.
  put_wav("t.wav", Tone{});
  EXPECT_EQ(KuvSoundLoad("t.wav", 7, nullptr), 0u);
  EXPECT_EQ(KuvSoundLoad("t.wav", -1, nullptr), 0u);
  EXPECT_EQ(KuvSoundLoadSetReserved("t", 9, nullptr), 0u);
  EXPECT_EQ(KuvSoundLoad(nullptr, 1, nullptr), 0u);
}

}  // namespace
}  // namespace audiotest
