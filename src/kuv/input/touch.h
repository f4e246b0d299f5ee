// Touch: the fingers a backend reports, recognised into gestures, and the gesture records handed
// to the callback registered with KuvSetGesture.
//
// Gestures (ids as the system has them): 3 zoom and 4 pan (two fingers that move apart or
// together, or move along), 5 rotate (two fingers that turn), 6 two-finger tap (two fingers
// that come down together and lift within 500 ms without moving), 7 press and tap (a second
// finger taps while the first is held). A zoom, pan or rotate sends one record with the begin
// flag, one per movement, and one with the end flag when a finger lifts. Records are 48 bytes
// in the layout of the system's gesture information; positions are desktop pixels.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kuv {

struct FingerEvent {
  enum Kind { Down, Move, Up } kind = Down;
  int64_t finger = 0;  // the backend's finger id
  int x = 0, y = 0;    // desktop pixels
  uint32_t time_ms = 0;
};

enum : uint32_t { kGestureBegin = 1, kGestureEnd = 4 };
enum : uint32_t { kGestureZoom = 3, kGesturePan = 4, kGestureRotate = 5, kGestureTwoFingerTap = 6,
                  kGesturePressAndTap = 7 };
constexpr int kGestureRecordBytes = 48;

struct GestureRecord {
  uint8_t bytes[kGestureRecordBytes] = {};
};

// What a gesture is made of, from one finger event to the next.
class GestureRecognizer {
 public:
  // The records the event completes (none, one, or an end and nothing more).
  std::vector<GestureRecord> feed(const FingerEvent& event);

 private:
  struct Finger {
    int64_t id;
    int x, y;
    int start_x, start_y;
    uint32_t down_ms;
  };
  struct Pair {
    double distance, angle, centre_x, centre_y;
  };
  Pair pair() const;
  GestureRecord record(uint32_t id, uint32_t flags, int x, int y, uint64_t arguments);
  void moved(std::vector<GestureRecord>& out);
  void lifted(size_t index, uint32_t now, std::vector<GestureRecord>& out);

  std::vector<Finger> fingers_;
  bool tracking_ = false;   // two fingers down and nothing decided yet
  bool done_ = false;       // a gesture ended: nothing more until every finger is up
  uint32_t kind_ = 0;       // zoom, pan or rotate once decided
  Pair start_{};
  uint32_t second_down_ms_ = 0;
  bool press_and_tap_ = false;  // the second finger came down well after the first
  uint32_t instance_ = 0, sequence_ = 0;
};

void touch_reset();
// Whether the backend has a touch device (KuvIsTouch).
void touch_set_device(bool present);
// A finger event from the backend (main thread).
void touch_post(const FingerEvent& event);
// At the start of a frame: hands every recognised gesture to the callback, under the render lock.
void touch_deliver();

}  // namespace kuv
