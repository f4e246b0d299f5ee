// One movie playing into a rectangle of a sprite, on the platform's frame clock: each frame step
// shows the picture that is due at the movie's own time, which advances with the clock while the
// movie plays and is not locked (headless, the virtual clock makes runs repeat exactly).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kuv/audio/pcm.h"
#include "kuv/movie/decoder.h"
#include "platform/api.h"

namespace kuv::movie {

// Where the pictures go: a rectangle of a sprite.
struct Target {
  KuvHandle sprite = 0;
  int x = 0, y = 0, w = 0, h = 0;
};

class Player {
 public:
  ~Player();
  // Opens NAME: 1, -1 absent, 0 refused (ERROR says why).
  int open(const std::string& name, std::string& error);
  int width() const { return decoder_ ? decoder_->width() : 0; }
  int height() const { return decoder_ ? decoder_->height() : 0; }
  void set_target(const Target& target) { target_ = target; }

  // Plays from the first picture; the pass starts at the next frame step.
  void play(bool loop);
  void stop();
  void lock();
  void unlock();
  void set_loop(bool loop) { loop_ = loop; }
  // Pictures START .. END (numbers from 0) are the part that repeats; END 0 (or before START)
  // means the last picture. The first pass plays from picture 0 to END.
  void set_loop_points(int32_t start, int32_t end);
  // 0..100 percent of the movie's sound.
  void set_volume(int32_t percent);
  // KUV_MSPRITE_* bits.
  int32_t state() const;
  bool playing() const { return playing_; }

  // The frame step at NOW (microseconds of the platform clock).
  void advance(uint64_t now_us);

 private:
  bool begin_pass(int64_t first);
  bool fetch_next();
  void show_due_pictures();
  void draw();
  void start_sound(int64_t from_us);
  void stop_sound();

  std::string name_;
  std::unique_ptr<Decoder> decoder_;
  bool decoded_any_ = false;              // the decoder is past its start
  std::shared_ptr<const audio::Pcm> track_;
  std::shared_ptr<const audio::Pcm> part_;  // the track from part_from_us_ on (loop passes)
  int64_t part_from_us_ = -1;
  std::vector<uint32_t> pixels_;
  Target target_;

  bool playing_ = false, loop_ = false, pending_start_ = false;
  int locks_ = 0;
  int64_t loop_start_ = 0, loop_end_ = 0;
  int64_t pass_time_us_ = 0;              // the movie's time in the current pass
  int64_t pass_origin_us_ = 0;            // the file time of the pass's first picture
  uint64_t last_now_us_ = 0;
  bool have_next_ = false;
  int64_t next_rel_us_ = 0, shown_rel_us_ = 0;
  int32_t volume_ = 100;
  KuvHandle sound_ = 0;
};

// The sound type movies play their sound as (KuvSetVideoVolumeType): 0 at start; a type outside
// 0..6 keeps the one in force. The setter gives the previous one.
int video_volume_type();
int set_video_volume_type(int type);

}  // namespace kuv::movie
