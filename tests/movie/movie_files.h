// Tiny movie files made at test time with the FFmpeg libraries: each picture one flat grey level
// (picture k is GreyOf(k)), optionally with a sine tone as sound.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

namespace movietest {

struct MovieSpec {
  int width = 32;
  int height = 24;
  int frames = 10;
  int fps = 30;
  bool sound = false;                 // a 440 Hz tone through the whole movie (MPEG-1 layer II)
  std::string codec = "mpeg1video";   // "rawvideo" for pictures of sizes MPEG-1 cannot hold
  std::string format = "mpeg";        // container
  // The forms other tools write.
  std::string pixel_format = "";      // empty: gray8 for rawvideo, else yuv420p
  std::string options = "";           // the video encoder's options ("key=value:key=value")
  int gop = 1;                        // pictures from one whole picture to the next
  int b_frames = 0;
  int sar_num = 1, sar_den = 1;       // sample aspect ratio
  int start_ms = 0;                   // the first picture's time (and the sound's, plus sound_delay_ms)
  bool variable_rate = false;         // picture k at PictureMs (times in milliseconds)
  int resize_at = -1;                 // from this picture on, pictures of resize_width x resize_height
  int resize_width = 0, resize_height = 0;
  bool video = true;                  // false: sound only
  std::string audio_codec = "mp2";
  int audio_rate = 48000;
  int audio_channels = 2;             // 1, 2 or 6 (5.1); the tone is on every channel
  int sound_delay_ms = 0;             // the sound starts this long after the first picture
};

// The time of picture K of SPEC from its first one, in milliseconds.
inline int PictureMs(const MovieSpec& spec, int k) {
  return spec.variable_rate ? 5 * k * k + 20 * k : k * 1000 / spec.fps;
}
// The tone's amplitude.
constexpr int kToneLevel = 12000;

// The luma of picture K: far enough apart to tell neighbours after compression.
inline int GreyOf(int k) { return 16 + 22 * (k % 10); }
// What that luma gives as 8-bit RGB (video range: 16 is black, 235 white).
inline int RgbGreyOf(int k) { return (22 * (k % 10) * 255 + 109) / 219; }

// Writes the movie; false (with the reason on stderr) when it cannot be made.
bool WriteMovie(const std::filesystem::path& path, const MovieSpec& spec = {});

}  // namespace movietest
