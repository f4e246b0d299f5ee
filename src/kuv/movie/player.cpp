/*
 * Plays one movie by working out, at each frame step, which decoded picture is due and copying it
 * into the target rectangle. A call to play only marks a start; the next advance opens the pass
 * with begin_pass, and later steps add the elapsed clock time. The decoder holds one picture
 * ahead, which show_due_pictures promotes before fetching the following one. Picture times count
 * from the pass's first picture, so a repeat starts at zero again, with the sound cut to match.
 */
#include "kuv/movie/player.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "kuv/audio/mixer.h"
#include "platform/sprite.h"

namespace kuv::movie {
namespace {

// Atomic because KuvSetVideoVolumeType reaches the setter without taking a movie mutex;
// start_sound reads it, so a change waits for the next sound start.
std::atomic<int> g_volume_type{0};

// The samples of TRACK from FROM_US on.
std::shared_ptr<const audio::Pcm> track_from(const std::shared_ptr<const audio::Pcm>& track, int64_t from_us) {
  if (!track || from_us <= 0) return track;
  // Rounds down to whole sample frames before multiplying by the channels, so left and right
  // cannot swap: 500000 us at 48000 Hz stereo skips 24000 frames, or 48000 samples.
  const size_t skip = static_cast<size_t>(from_us * track->rate / 1000000) * static_cast<size_t>(track->channels);
  auto part = std::make_shared<audio::Pcm>();
  part->rate = track->rate;
  part->channels = track->channels;
  if (skip < track->samples.size()) part->samples.assign(track->samples.begin() + static_cast<ptrdiff_t>(skip),
                                                         track->samples.end());
  return part;
}

}  // namespace

int video_volume_type() { return g_volume_type.load(); }

int set_video_volume_type(int type) {
  if (type < 0 || type >= audio::kTypes) return g_volume_type.load();
  return g_volume_type.exchange(type);
}

Player::~Player() { stop_sound(); }

int Player::open(const std::string& name, std::string& error) {
  name_ = name;
  decoder_ = std::make_unique<Decoder>();
  const int opened = decoder_->open(name, error);
  if (opened <= 0) {
    // Without a decoder, width and height give 0 and play does nothing.
    decoder_.reset();
    return opened;
  }
  auto track = std::make_shared<audio::Pcm>();
  if (decode_movie_audio(name, *track)) track_ = std::move(track);
  return 1;
}

void Player::play(bool loop) {
  if (!decoder_) return;
  stop_sound();
  loop_ = loop;
  playing_ = true;
  pending_start_ = true;
}

void Player::stop() {
  playing_ = false;
  pending_start_ = false;
  stop_sound();
}

void Player::lock() {
  // Locks nest: only the first pauses the sound, and only the matching last unlock resumes it.
  if (locks_++ == 0 && sound_) audio::mixer().pause(sound_, true, 0);
}

void Player::unlock() {
  if (locks_ == 0) return;
  if (--locks_ == 0 && sound_) audio::mixer().pause(sound_, false, 0);
}

void Player::set_loop_points(int32_t start, int32_t end) {
  loop_start_ = std::max<int32_t>(start, 0);
  loop_end_ = end > 0 && end >= start ? end : 0;
}

void Player::set_volume(int32_t percent) {
  volume_ = std::clamp<int32_t>(percent, 0, 100);
  if (sound_) audio::mixer().set_volume(sound_, volume_ * 100);
}

int32_t Player::state() const {
  int32_t s = playing_ ? KUV_MSPRITE_PLAYING : KUV_MSPRITE_ENDED;
  if (loop_) s |= KUV_MSPRITE_LOOPING;
  if (locks_ > 0) s |= KUV_MSPRITE_LOCKED;
  return s;
}

void Player::advance(uint64_t now_us) {
  // The clock is followed during a lock too, so unlocking does not add the locked time in one
  // jump; a clock that goes back counts as no time.
  const uint64_t elapsed = now_us >= last_now_us_ ? now_us - last_now_us_ : 0;
  last_now_us_ = now_us;
  if (!playing_) return;
  if (pending_start_) {
    pending_start_ = false;
    if (!begin_pass(0)) return stop();
  } else if (locks_ == 0) {
    pass_time_us_ += static_cast<int64_t>(elapsed);
  }
  if (locks_ > 0) return;
  show_due_pictures();
  // The last picture stays for one picture length: at 40000 us each, one shown at 960000 ends the
  // pass at 1000000.
  if (have_next_ || pass_time_us_ < shown_rel_us_ + decoder_->frame_us()) return;
  // The pass is over: again from the loop start, or the end.
  if (!loop_ || !begin_pass(loop_start_)) return stop();
  show_due_pictures();
}

// Starts a pass at picture FIRST: the decoder starts again when it is past its start, the
// pictures before FIRST are passed over, and the sound starts at FIRST's time.
bool Player::begin_pass(int64_t first) {
  // The decoder only moves forward, so going back means opening the file again.
  if (decoded_any_) {
    std::string error;
    auto fresh = std::make_unique<Decoder>();
    if (fresh->open(name_, error) <= 0) return false;
    decoder_ = std::move(fresh);
  }
  decoded_any_ = true;
  do {
    if (!decoder_->next()) return false;
  } while (decoder_->next_index() < first);
  if (loop_end_ > 0 && decoder_->next_index() > loop_end_) return false;
  pass_origin_us_ = decoder_->next_time_us();
  pass_time_us_ = 0;
  next_rel_us_ = 0;
  shown_rel_us_ = 0;
  have_next_ = true;
  start_sound(pass_origin_us_);
  return true;
}

bool Player::fetch_next() {
  if (!decoder_->next()) return false;
  if (loop_end_ > 0 && decoder_->next_index() > loop_end_) return false;
  next_rel_us_ = decoder_->next_time_us() - pass_origin_us_;
  return true;
}

// Shows the last picture whose time has come; the ones passed over are never converted.
void Player::show_due_pictures() {
  bool changed = false;
  // With pictures at 0, 40000 and 80000 and pass time 90000, all three are promoted but only the
  // last is drawn.
  while (have_next_ && next_rel_us_ <= pass_time_us_) {
    decoder_->promote();
    shown_rel_us_ = next_rel_us_;
    changed = true;
    have_next_ = fetch_next();
  }
  if (changed) draw();
}

// Copies the current picture into the target rectangle, only when it lies inside the sprite.
void Player::draw() {
  const Target& t = target_;
  if (t.w <= 0 || t.h <= 0 || !decoder_->picture(t.w, t.h, pixels_)) return;
  int32_t pitch = 0, lines = 0;
  uint32_t* dst = KuvSpriteLock(t.sprite, &pitch, &lines);
  if (!dst) return;
  // The pitch counts pixels, not bytes; the sums are widened so they cannot overflow.
  const bool inside = t.x >= 0 && t.y >= 0 && int64_t{t.x} + t.w <= pitch && int64_t{t.y} + t.h <= lines;
  if (inside) {
    for (int y = 0; y < t.h; ++y)
      std::memcpy(dst + static_cast<size_t>(t.y + y) * pitch + t.x, pixels_.data() + static_cast<size_t>(y) * t.w,
                  static_cast<size_t>(t.w) * 4);
  }
  KuvSpriteUnlock(t.sprite);
}

void Player::start_sound(int64_t from_us) {
  stop_sound();
  // The cut track is kept, so repeats from the same picture do not copy it again; the initial -1
  // makes the first pass fill it.
  if (from_us != part_from_us_) {
    part_ = track_from(track_, from_us);
    part_from_us_ = from_us;
  }
  const std::shared_ptr<const audio::Pcm>& pcm = part_;
  if (!pcm || pcm->samples.empty()) return;
  audio::Mixer& m = audio::mixer();
  sound_ = m.add(video_volume_type(), pcm, nullptr, nullptr, 1.0f);
  m.set_volume(sound_, volume_ * 100);
  m.play(sound_, false, 0);
  // A pass can begin while locked, so its new sound must be paused here.
  if (locks_ > 0) m.pause(sound_, true, 0);
}

void Player::stop_sound() {
  if (!sound_) return;
  audio::mixer().release(sound_);
  sound_ = 0;
}

}  // namespace kuv::movie
