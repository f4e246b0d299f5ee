// Touch fingers to gestures, and the gesture callback.
#include "kuv/input/touch.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

#include "platform/input.h"
#include "platform/render.h"

namespace kuv {
namespace {

// Recognises two-finger gestures and queues them for a callback that runs later. touch_post feeds
// finger events to the recognizer and appends the resulting records to a shared queue, which
// touch_deliver empties into the callback. One mutex guards recognizer, queue and device flag; the
// callback pointer is atomic and stands outside it. Inside the recognizer, feed tracks the
// fingers, moved decides the kind and reports movement, and lifted closes the gesture or reports a
// tap.
constexpr double kPi = 3.14159265358979323846;
constexpr double kMoveThreshold = 10.0;     // pixels before two fingers count as moving
constexpr double kTurnThreshold = 0.15;     // radians before two fingers count as turning
constexpr uint32_t kTapMs = 500;            // a tap lifts within this time
constexpr uint32_t kTogetherMs = 150;       // two fingers this close in time came down together

void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void put16(uint8_t* p, int v) {
  const uint16_t u = static_cast<uint16_t>(static_cast<int16_t>(std::clamp(v, -32768, 32767)));
  p[0] = static_cast<uint8_t>(u);
  p[1] = static_cast<uint8_t>(u >> 8);
}

// The system's encoding of a rotation angle in the argument word.
uint64_t rotate_argument(double angle) {
  // Maps -2pi..2pi onto 0..65535: no turn gives 32767, a turn of pi/2 gives 0.625 * 65535, cut to
  // 40959.
  const double v = (angle + 2 * kPi) / (4 * kPi) * 65535.0;
  return static_cast<uint16_t>(std::clamp(v, 0.0, 65535.0));
}

// Packs dx into the low word and dy above it. Going through uint16_t keeps a negative dx from
// spreading its sign bits over dy: (-2, 3) gives 0x3FFFE.
uint64_t points_argument(int dx, int dy) {
  const auto x = static_cast<uint16_t>(static_cast<int16_t>(std::clamp(dx, -32768, 32767)));
  const auto y = static_cast<uint16_t>(static_cast<int16_t>(std::clamp(dy, -32768, 32767)));
  return static_cast<uint64_t>(x) | (static_cast<uint64_t>(y) << 16);
}

// The angle difference folded into -pi..pi.
double turn(double from, double to) {
  // Needed where atan2 jumps between pi and -pi: from 3.0 to -3.0 the raw difference is -6.0,
  // which folds to about 0.28.
  double d = to - from;
  while (d > kPi) d -= 2 * kPi;
  while (d < -kPi) d += 2 * kPi;
  return d;
}

struct TouchState {
  std::mutex mutex;
  bool device = false;
  GestureRecognizer recognizer;
  std::vector<GestureRecord> ready;
};

TouchState& state() {
  static TouchState instance;
  return instance;
}

std::atomic<KuvGestureProc> g_proc{nullptr};

}  // namespace

// Needs at least two fingers in the list. The angle points from the earlier finger to the later
// one.
GestureRecognizer::Pair GestureRecognizer::pair() const {
  const Finger& a = fingers_[0];
  const Finger& b = fingers_[1];
  const double dx = b.x - a.x, dy = b.y - a.y;
  return Pair{std::hypot(dx, dy), std::atan2(dy, dx), (a.x + b.x) / 2.0, (a.y + b.y) / 2.0};
}

// Bytes not written here stay zero. sequence_ rises with each record; instance_ is raised before a
// gesture's first record, so its begin, movement and end share one number.
GestureRecord GestureRecognizer::record(uint32_t id, uint32_t flags, int x, int y, uint64_t arguments) {
  GestureRecord r;
  uint8_t* p = r.bytes;
  put32(p + 0, kGestureRecordBytes);
  put32(p + 4, flags);
  put32(p + 8, id);
  put16(p + 16, x);
  put16(p + 18, y);
  put32(p + 20, instance_);
  put32(p + 24, ++sequence_);
  put32(p + 32, static_cast<uint32_t>(arguments));
  put32(p + 36, static_cast<uint32_t>(arguments >> 32));
  return r;
}

void GestureRecognizer::moved(std::vector<GestureRecord>& out) {
  const Pair now = pair();
  const double turned = turn(start_.angle, now.angle);
  uint32_t flags = 0;
  // Separation is tested first, then angle, then centre, and the first hit fixes the kind until
  // the gesture ends. Fingers 100 pixels apart that spread to 115 pass the threshold of 10 and
  // zoom, even if they also turned.
  if (kind_ == 0) {
    const double shift = std::hypot(now.centre_x - start_.centre_x, now.centre_y - start_.centre_y);
    if (std::fabs(now.distance - start_.distance) > kMoveThreshold)
      kind_ = kGestureZoom;
    else if (std::fabs(turned) > kTurnThreshold)
      kind_ = kGestureRotate;
    else if (shift > kMoveThreshold)
      kind_ = kGesturePan;
    else
      return;
    ++instance_;
    flags = kGestureBegin;
  }
  const int cx = static_cast<int>(std::lround(now.centre_x)), cy = static_cast<int>(std::lround(now.centre_y));
  const uint64_t distance = static_cast<uint64_t>(std::lround(now.distance));
  const uint64_t arguments = kind_ == kGestureRotate ? rotate_argument(turned) : distance;
  out.push_back(record(kind_, flags, cx, cy, arguments));
}

void GestureRecognizer::lifted(size_t index, uint32_t now, std::vector<GestureRecord>& out) {
  if (kind_ != 0) {
    const Pair p = pair();
    const uint64_t arguments = kind_ == kGestureRotate ? rotate_argument(turn(start_.angle, p.angle))
                                                       : static_cast<uint64_t>(std::lround(p.distance));
    out.push_back(record(kind_, kGestureEnd, static_cast<int>(std::lround(p.centre_x)),
                         static_cast<int>(std::lround(p.centre_y)), arguments));
  } else if (now - second_down_ms_ <= kTapMs) {
    // The tap time counts from the second finger's landing. For press and tap that finger must
    // lift first; if the held one goes, no record is made.
    const Finger& first = fingers_[0];
    const Finger& second = fingers_[1];
    ++instance_;
    if (press_and_tap_ && index == 1) {
      out.push_back(record(kGesturePressAndTap, kGestureBegin | kGestureEnd, first.x, first.y,
                           points_argument(second.x - first.x, second.y - first.y)));
    } else if (!press_and_tap_) {
      const Pair p = pair();
      out.push_back(record(kGestureTwoFingerTap, kGestureBegin | kGestureEnd, static_cast<int>(std::lround(p.centre_x)),
                           static_cast<int>(std::lround(p.centre_y)), static_cast<uint64_t>(std::lround(p.distance))));
    }
  }
  tracking_ = false;
  done_ = true;
}

std::vector<GestureRecord> GestureRecognizer::feed(const FingerEvent& e) {
  std::vector<GestureRecord> out;
  auto it = std::find_if(fingers_.begin(), fingers_.end(), [&](const Finger& f) { return f.id == e.finger; });
  switch (e.kind) {
    case FingerEvent::Down:
      if (it != fingers_.end()) break;
      fingers_.push_back(Finger{e.finger, e.x, e.y, e.x, e.y, e.time_ms});
      if (fingers_.size() == 2 && !done_) {
        tracking_ = true;
        kind_ = 0;
        // The baseline: thresholds and turn angles are measured from here, not from the previous
        // event.
        start_ = pair();
        second_down_ms_ = e.time_ms;
        // Unsigned subtraction stays right when the counter wraps. A gap of 200 ms selects press
        // and tap, 100 ms the two-finger tap.
        press_and_tap_ = e.time_ms - fingers_[0].down_ms > kTogetherMs;
      } else if (fingers_.size() > 2) {
        // A third finger is no gesture of ours: a running one ends, a tap is off.
        if (tracking_ && kind_ != 0) lifted(2, e.time_ms, out);
        tracking_ = false;
        done_ = true;
      }
      break;
    case FingerEvent::Move:
      if (it == fingers_.end()) break;
      it->x = e.x;
      it->y = e.y;
      if (tracking_ && fingers_.size() == 2) moved(out);
      break;
    case FingerEvent::Up: {
      if (it == fingers_.end()) break;
      // The last position is stored before lifted runs and the finger removed after it, because
      // the closing record is computed from both fingers.
      it->x = e.x;
      it->y = e.y;
      const size_t index = static_cast<size_t>(it - fingers_.begin());
      if (tracking_ && fingers_.size() == 2) lifted(index, e.time_ms, out);
      fingers_.erase(fingers_.begin() + static_cast<std::ptrdiff_t>(index));
      // Until then, a finger left down and a new one cannot start another gesture.
      if (fingers_.empty()) done_ = false;
      break;
    }
  }
  return out;
}

void touch_reset() {
  TouchState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.device = false;
  s.recognizer = GestureRecognizer();
  s.ready.clear();
  g_proc.store(nullptr);
}

void touch_set_device(bool present) {
  TouchState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.device = present;
}

void touch_post(const FingerEvent& event) {
  TouchState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  for (const GestureRecord& r : s.recognizer.feed(event)) s.ready.push_back(r);
}

void touch_deliver() {
  std::vector<GestureRecord> ready;
  {
    TouchState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Emptying the queue here lets the callback run without the mutex, so it can call KuvIsTouch
    // without deadlock. Gestures taken while no callback is registered are dropped, not kept for a
    // later one.
    ready.swap(s.ready);
  }
  const KuvGestureProc proc = g_proc.load();
  if (!proc) return;
  for (const GestureRecord& r : ready) {
    KuvRenderLockEnter();
    proc(r.bytes);
    KuvRenderLockLeave();
  }
}

}  // namespace kuv

extern "C" int KuvIsTouch(void) {
  kuv::TouchState& s = kuv::state();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.device ? 1 : 0;
}

extern "C" void KuvSetGesture(KuvGestureProc proc) { kuv::g_proc.store(proc); }
