// The WAV variants other writers leave, each made here field by field: sizes never filled in,
// RF64's 64-bit sizes, float and G.711 samples at their edges, more channels than two.
#include <cmath>
#include <cstring>
#include <limits>

#include "audio/audio_fixture.h"
#include "kuv/audio/pcm.h"
#include "platform/sound.h"

namespace audiotest {
namespace {

using kuv::audio::Pcm;

// Builds WAV bytes in memory, decodes them and compares the samples or the error text. Each case
// starts from the plain stereo_file or from rf64_file and changes a few fields, so a failure
// points at that one variant. Ten stereo frames of 16 bits are 40 bytes, the data size given to
// rf64_file further down. The last test goes through the sound calls and the mix instead.
constexpr size_t kFrames = 10;

// 10 frames of 16-bit stereo.
advtest::WavFile stereo_file() {
  advtest::WavFile f;
  f.channels = 2, f.rate = 44100;
  f.data = advtest::PcmSampleBytes(advtest::SineSamples(1000, 0.5, 44100, 2, kFrames), 16);
  return f;
}

// An RF64 file: "ds64" first (RIFF size, data size, sample count, table length), the 32-bit
// sizes all ones.
advtest::WavFile rf64_file(uint64_t data_size) {
  advtest::WavFile f = stereo_file();
  f.magic = "RF64", f.riff_size = 0xFFFFFFFF, f.data_size = 0xFFFFFFFF;
  adv::ByteWriter ds64;
  // Each 64-bit value goes out as two 32-bit halves, the low one first: 1 << 40 becomes 0, then
  // 0x100. The RIFF size is left at 0, so reading must not depend on it.
  for (uint64_t v : {uint64_t{0}, data_size, uint64_t{kFrames}})
    ds64.u32(static_cast<uint32_t>(v)), ds64.u32(static_cast<uint32_t>(v >> 32));
  ds64.u32(0);
  f.before_fmt = {{"ds64", ds64.buffer()}};
  return f;
}

// Placed after the data to show where the samples end: with its 8-byte head it is 22 bytes, which
// would pass for five more frames if taken as sound.
const advtest::WavChunk kInfo = {"LIST", {'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M', 2, 0, 0, 0, 'a', 0}};

TEST(WavVariants, SizesNeverFilledInAndSixtyFourBitSizes) {
  struct Case {
    const char* what;
    advtest::WavFile file;
    size_t frames;
    const char* error;  // nullptr: read
  };
  std::vector<Case> cases;
  auto add = [&](const char* what, auto change, size_t frames, const char* error = nullptr) {
    advtest::WavFile f = stereo_file();
    change(f);
    cases.push_back({what, f, frames, error});
  };
  add("data size 0 with samples after it", [](advtest::WavFile& f) { f.data_size = 0; }, kFrames);
  add("RIFF and data sizes 0", [](advtest::WavFile& f) { f.riff_size = 0, f.data_size = 0; }, kFrames);
  // The counterpart of the size-0 cases above: there the bytes after the header are samples and
  // are read to the end, here they form a chunk, so the size 0 is meant and no frames come out.
  add("an empty data chunk, a chunk after it", [](advtest::WavFile& f) {
    f.data.clear(), f.after_data = {kInfo};
  }, 0);
  add("RF64, its data size in ds64, a chunk after the data", [](advtest::WavFile& f) {
    f = rf64_file(f.data.size()), f.after_data = {kInfo};
  }, kFrames);
  add("RF64, its ds64 data size past the end",
      [](advtest::WavFile& f) { f = rf64_file(uint64_t{1} << 40); }, kFrames);
  add("RF64 without ds64", [](advtest::WavFile& f) {
    f = rf64_file(f.data.size()), f.before_fmt.clear();
  }, 0, "RF64 file without a ds64 chunk");
  // 16 bytes still hold the RIFF size and the data size, but the full body is 28. A ds64 chunk cut
  // short counts as none at all.
  add("RF64 with a short ds64 chunk", [](advtest::WavFile& f) {
    f = rf64_file(f.data.size()), f.before_fmt[0].second.resize(16);
  }, 0, "RF64 file without a ds64 chunk");
  add("RIFX", [](advtest::WavFile& f) { f.magic = "RIFX"; }, 0, "big-endian WAV (RIFX) is not supported");
  add("nine channels", [](advtest::WavFile& f) {
    f.channels = 9, f.data.assign(9 * 2 * kFrames, 0);
  }, 0, "more than 8 channels");
  add("G.722", [](advtest::WavFile& f) { f.format = 0x65; }, 0,
      "an unknown encoding (format 0x0065) is not supported");
  const auto plain = advtest::WavBytes(stereo_file());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto b = advtest::WavBytes(c.file);
    Pcm pcm;
    std::string error;
    const bool read = kuv::audio::decode_sound(b.data(), b.size(), pcm, error);
    if (c.error) {
      EXPECT_FALSE(read);
      EXPECT_EQ(error, c.error);
      continue;
    }
    ASSERT_TRUE(read) << error;
    // ASSERT, because the memcmp below would run past the samples if there were fewer frames than
    // expected.
    ASSERT_EQ(pcm.frames(), c.frames);
    if (c.frames) {
      // The plain file's samples start at byte 44: 12 for the RIFF header, 24 for the fmt chunk
      // and 8 for the data chunk's head. A frame is 4 bytes.
      EXPECT_EQ(0, std::memcmp(pcm.samples.data(), plain.data() + 44, c.frames * 4));
    }
  }
  // Cut inside the header of its ds64 chunk: nothing is read past the end.
  const auto rf64 = advtest::WavBytes(rf64_file(40));
  // 12 ends before the ds64 chunk, 16 after its name, 19 within its size field and 30 ten bytes
  // into its body.
  for (size_t cut : {size_t{12}, size_t{16}, size_t{19}, size_t{30}}) {
    SCOPED_TRACE(cut);
    const std::vector<uint8_t> b(rf64.begin(), rf64.begin() + static_cast<long>(cut));
    Pcm pcm;
    std::string error;
    EXPECT_FALSE(kuv::audio::decode_wav(b.data(), b.size(), pcm, error));
    EXPECT_EQ(error, "RF64 file without a ds64 chunk");
  }
}

TEST(WavVariants, FloatAndG711SamplesAtTheirEdges) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Each case fills either values or codes. Floats are scaled by 32768 and held to the 16-bit
  // range: 0.5 gives 16384, 1.0 would give 32768 and becomes 32767, NaN gives 0. In mu-law both
  // 0xFF and 0x7F are zero, while the A-law codes nearest to zero are 8 and -8.
  const struct {
    const char* what;
    uint16_t format;
    int bits;
    std::vector<double> values;  // float formats
    std::vector<uint8_t> codes;  // G.711
    std::vector<int16_t> expected;
  } cases[] = {
      {"32-bit float", 3, 32, {0.5, -1.0, 1.0, 2.0, -3.0, nan, -inf, 1e-9}, {},
       {16384, -32768, 32767, 32767, -32768, 0, -32768, 0}},
      {"64-bit float", 3, 64, {0.25, -0.25, 1.5, nan}, {}, {8192, -8192, 32767, 0}},
      {"A-law", 6, 8, {}, {0xD5, 0x55, 0xAA, 0x2A, 0x80}, {8, -8, 32256, -32256, 5504}},
      {"mu-law", 7, 8, {}, {0xFF, 0x7F, 0x80, 0x00, 0xEF}, {0, 0, 32124, -32124, 132}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    advtest::WavFile f;
    f.format = c.format, f.bits = c.bits, f.rate = 8000;
    adv::ByteWriter data;
    for (double v : c.values) {
      if (c.bits == 32) {
        data.f32(static_cast<float>(v));
      } else {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        // The double's bits are written low half first, as the file stores them.
        data.u32(static_cast<uint32_t>(bits)), data.u32(static_cast<uint32_t>(bits >> 32));
      }
    }
    f.data = c.codes.empty() ? data.buffer() : c.codes;
    const auto b = advtest::WavBytes(f);
    Pcm pcm;
    std::string error;
    ASSERT_TRUE(kuv::audio::decode_wav(b.data(), b.size(), pcm, error)) << error;
    EXPECT_EQ(pcm.samples, c.expected);
  }
}

class WavVariantsLoaded : public AudioTest {};

// Six channels play as stereo; the parameters still tell the file's own count.
TEST_F(WavVariantsLoaded, MoreChannelsPlayAsStereoAndReportTheFilesCount) {
  advtest::WavFile f;
  // 0xFFFE is the extensible format, which carries the speaker mask; 0x3F sets six bits, one per
  // channel.
  f.format = 0xFFFE, f.channels = 6, f.channel_mask = 0x3F;
  f.data = advtest::PcmSampleBytes(advtest::SineSamples(440, 0.5, 48000, 6, 4800), 16);
  put_bytes("surround.wav", advtest::WavBytes(f));
  const KuvHandle h = KuvSoundLoad("surround.wav", 5, nullptr);
  ASSERT_NE(h, 0u);
  // The low four bits of the handle are the channel number that the by-type query wants.
  const int channel = static_cast<int>(h & 0xF);
  EXPECT_EQ(KuvSoundGetParamByType(5, channel, 8), 6);
  EXPECT_EQ(KuvSoundGetParamByType(5, channel, 2), 100);  // the length in ms
  KuvSoundPlay(h, 0);
  // 50 ms is half of the file, so the one-shot is still playing; measuring starts 10 ms in.
  const auto mix = mix_ms(50);
  // Every speaker but the LFE carries the tone: each side hears all of its level.
  EXPECT_NEAR(rms(mix, 0, 480), sine_rms(0.5), 0.01);
  EXPECT_NEAR(rms(mix, 1, 480), sine_rms(0.5), 0.01);
}

}  // namespace
}  // namespace audiotest
