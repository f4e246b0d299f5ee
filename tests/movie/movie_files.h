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
};

// The luma of picture K: far enough apart to tell neighbours after compression.
inline int GreyOf(int k) { return 16 + 22 * (k % 10); }
// What that luma gives as 8-bit RGB (video range: 16 is black, 235 white).
inline int RgbGreyOf(int k) { return (22 * (k % 10) * 255 + 109) / 219; }

// Writes the movie; false (with the reason on stderr) when it cannot be made.
bool WriteMovie(const std::filesystem::path& path, const MovieSpec& spec = {});

}  // namespace movietest
