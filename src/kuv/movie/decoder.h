// Movie files through FFmpeg's libraries: the pictures of the first video stream, one at a time,
// and the whole audio track at once. Files are read through the platform's search path.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kuv/audio/pcm.h"

namespace kuv::movie {

// Pictures larger than this on either side are refused.
constexpr int kMaxSide = 4096;

struct Input;

class Decoder {
 public:
  Decoder();
  ~Decoder();
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;

  // Opens NAME: 1 opened, -1 absent (nothing logged), 0 refused with ERROR saying why.
  int open(const std::string& name, std::string& error);
  int width() const { return width_; }
  int height() const { return height_; }
  // The length of one picture in microseconds (from the stream's frame rate).
  int64_t frame_us() const { return frame_us_; }

  // Decodes the picture after the one decoded last (into the look-ahead): false at the end of
  // the stream.
  bool next();
  // Number (0 first) and time (microseconds from the first picture) of the look-ahead picture.
  int64_t next_index() const { return next_index_; }
  int64_t next_time_us() const { return next_time_us_; }
  // The look-ahead picture becomes the current one.
  void promote();
  // The current picture as 0xAARRGGBB pixels scaled to W x H (OUT gets W x H pixels).
  bool picture(int w, int h, std::vector<uint32_t>& out);

 private:
  struct State;
  std::unique_ptr<State> s_;
  int width_ = 0, height_ = 0;
  int64_t frame_us_ = 0;
  int64_t next_index_ = -1, next_time_us_ = 0;
  int64_t first_pts_ = 0;
  bool have_first_pts_ = false;
};

// The audio track of movie NAME as 16-bit stereo at 48 kHz; false when it has none or it cannot
// be decoded (nothing logged: the movie plays without sound).
bool decode_movie_audio(const std::string& name, audio::Pcm& out);

}  // namespace kuv::movie
