// Movies as other tools write them: containers, codecs, picture forms, timings and sound forms,
// one row each, checked for their size, every picture's content and time, and their sound.
#include <gtest/gtest.h>

#include <cmath>

#include "kuv/movie/decoder.h"
#include "movie/movie_fixture.h"

namespace movietest {
namespace {

using MovieVariants = MovieTest;

constexpr int kToneRms = 8485;  // kToneLevel / sqrt(2)

struct Variant {
  const char* name;
  MovieSpec spec;
};

// Options that keep the encoders quick and near lossless on flat pictures.
constexpr const char* kX264 = "preset=superfast:crf=8";
constexpr const char* kVpx = "deadline=realtime:cpu-used=8:crf=4:b=0";

MovieSpec H264(std::string format, MovieSpec s = {}) {
  s.codec = "libx264";
  s.format = std::move(format);
  s.options = s.options.empty() ? kX264 : std::string(kX264) + ":" + s.options;
  if (s.gop == 1) s.gop = 10;
  return s;
}

// The whole-picture level of channel 0 of SAMPLES between FROM_MS and TO_MS.
double Rms(const std::vector<int16_t>& samples, int from_ms, int to_ms) {
  const size_t from = static_cast<size_t>(from_ms) * 48 * 2, to = std::min(samples.size(), size_t(to_ms) * 48 * 2);
  double sum = 0;
  size_t n = 0;
  for (size_t i = from; i < to; i += 2, ++n) sum += static_cast<double>(samples[i]) * samples[i];
  return n ? std::sqrt(sum / static_cast<double>(n)) : 0;
}

// Checks every picture of the open DECODER against SPEC: number, time and grey at the centre and
// the four corners.
void CheckPictures(kuv::movie::Decoder& d, const MovieSpec& spec) {
  std::vector<uint32_t> px;
  int count = 0;
  const int w = d.width(), h = d.height();
  while (d.next()) {
    const int k = static_cast<int>(d.next_index());
    ASSERT_EQ(k, count);
    EXPECT_NEAR(d.next_time_us() / 1000.0, PictureMs(spec, k), 1.5) << "picture " << k;
    d.promote();
    ASSERT_TRUE(d.picture(w, h, px));
    for (const auto& [x, y] : {std::pair{w / 2, h / 2}, {0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}}) {
      const uint32_t p = px[static_cast<size_t>(y) * w + x];
      EXPECT_EQ(p >> 24, 0xFFu);
      for (int shift : {0, 8, 16})
        EXPECT_NEAR(static_cast<int>((p >> shift) & 0xFF), RgbGreyOf(k), 7)
            << "picture " << k << " at " << x << "," << y << " byte " << shift / 8;
    }
    ++count;
  }
  EXPECT_EQ(count, spec.frames);
}

void CheckSound(const std::string& name, const MovieSpec& spec) {
  kuv::audio::Pcm pcm;
  const bool has = kuv::movie::decode_movie_audio(name, pcm);
  ASSERT_EQ(has, spec.sound);
  if (!has) return;
  EXPECT_EQ(pcm.rate, 48000);
  EXPECT_EQ(pcm.channels, 2);
  const int end_ms = spec.sound_delay_ms + spec.frames * 1000 / spec.fps;
  EXPECT_NEAR(static_cast<double>(pcm.samples.size()) / 96, end_ms, 45) << "sound length (ms)";
  if (spec.sound_delay_ms > 0) {
    EXPECT_LT(Rms(pcm.samples, 0, spec.sound_delay_ms - 15), 300) << "before the sound";
  }
  EXPECT_NEAR(Rms(pcm.samples, spec.sound_delay_ms + 40, end_ms - 40), kToneRms, kToneRms * 0.1) << "sound level";
}

TEST_F(MovieVariants, PlayWithTheirSizePicturesTimesAndSound) {
  const Variant variants[] = {
      {"wmv1.wmv", {.sound = true, .codec = "wmv1", .format = "asf", .audio_codec = "wmav2", .audio_rate = 44100}},
      {"wmv2.wmv", {.sound = true, .codec = "wmv2", .format = "asf", .gop = 5, .audio_codec = "wmav2"}},
      {"mpeg1.mpg", {.sound = true, .start_ms = 500}},
      {"mpeg2.mpg",
       {.width = 48, .height = 32, .sound = true, .codec = "mpeg2video", .format = "vob", .gop = 6, .b_frames = 2}},
      {"h264.mp4", H264("mp4", {.sound = true, .b_frames = 3, .audio_codec = "aac"})},
      {"h264.mkv", H264("matroska", {.sound = true, .b_frames = 3, .audio_codec = "aac"})},
      {"vp8.webm",
       {.sound = true, .codec = "libvpx", .format = "webm", .options = kVpx, .gop = 5, .audio_codec = "libvorbis"}},
      {"vp9.webm",
       {.sound = true, .codec = "libvpx-vp9", .format = "webm", .options = kVpx, .gop = 5, .audio_codec = "libopus"}},
      {"theora.ogv", {.sound = true, .codec = "libtheora", .format = "ogg", .gop = 5, .audio_codec = "libvorbis"}},
      {"mjpeg.avi",  // full range; mono 8 kHz sound as old capture tools wrote it
       {.sound = true, .codec = "mjpeg", .format = "avi", .pixel_format = "yuvj420p", .audio_codec = "pcm_s16le",
        .audio_rate = 8000, .audio_channels = 1}},
      {"odd.mpg", {.width = 161, .height = 91}},
      {"yuv444.mkv", H264("matroska", {.width = 161, .height = 91, .pixel_format = "yuv444p"})},
      {"yuv422.mkv", H264("matroska", {.pixel_format = "yuv422p"})},
      {"yuv420p10.mkv", H264("matroska", {.pixel_format = "yuv420p10le"})},
      {"fullrange.mp4", H264("mp4", {.options = "color_range=pc"})},  // as phones write it
      {"fullrange.webm",  // VP9 has no full-range picture format of its own: only the flag says so
       {.codec = "libvpx-vp9", .format = "webm", .options = std::string(kVpx) + ":color_range=pc", .gop = 5}},
      {"sar.mp4", H264("mp4", {.sar_num = 4, .sar_den = 3})},
      {"vfr.mkv", H264("matroska", {.sound = true, .variable_rate = true, .audio_codec = "aac"})},
      {"offset.mp4", H264("mp4", {.sound = true, .b_frames = 2, .start_ms = 400, .audio_codec = "aac"})},
      {"late_sound.mkv", H264("matroska", {.sound = true, .start_ms = 300, .audio_codec = "libopus", .sound_delay_ms = 200})},
      {"late_sound.mpg", {.sound = true, .sound_delay_ms = 300}},
      {"video_only.mp4", H264("mp4")},
      {"resized.ts", H264("mpegts", {.resize_at = 5, .resize_width = 48, .resize_height = 32})},
      {"surround.mp4", H264("mp4", {.sound = true, .audio_codec = "aac", .audio_channels = 6})},
  };
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.name);
    ASSERT_TRUE(WriteMovie(game() / v.name, v.spec));
    kuv::movie::Decoder d;
    std::string error;
    ASSERT_EQ(d.open(v.name, error), 1) << error;
    // A stream whose size changes is as large as its header or its stream information says.
    const bool resized = v.spec.resize_at >= 0 && d.width() == v.spec.resize_width;
    EXPECT_EQ(d.width(), resized ? v.spec.resize_width : v.spec.width);
    EXPECT_EQ(d.height(), resized ? v.spec.resize_height : v.spec.height);
    CheckPictures(d, v.spec);
    CheckSound(v.name, v.spec);
  }
}

TEST_F(MovieVariants, SoundOnlyFilesAreRefusedAsNoMovie) {
  Put("sound.mp4", {.sound = true, .format = "mp4", .video = false, .audio_codec = "aac"});
  Put("sound.mpg", {.sound = true, .video = false});
  advtest::LogCapture log;
  for (const char* name : {"sound.mp4", "sound.mpg"}) {
    log.clear();
    EXPECT_EQ(KuvMSpriteLoad(KuvRenderGetActive(), name, 100), 0u) << name;
    EXPECT_EQ(log.count(std::string("movie load error [") + name + "]: no video stream"), 1) << name;
  }
}

}  // namespace
}  // namespace movietest
