// The platform's touch gestures: which finger movements make which gesture records.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kuv/input/touch.h"

namespace {

using kuv::FingerEvent;
using kuv::GestureRecord;

// The record is a plain byte array, so fields are copied out with memcpy rather than read through
// a cast pointer, which keeps any offset valid whatever its alignment. The caller must keep at + 4
// inside the 48 bytes.
uint32_t Word(const GestureRecord& r, size_t at) {
  uint32_t v;
  std::memcpy(&v, r.bytes + at, 4);
  return v;
}
// Signed on purpose: positions are 16-bit values that can be negative.
int16_t Half(const GestureRecord& r, size_t at) {
  int16_t v;
  std::memcpy(&v, r.bytes + at, 2);
  return v;
}

// Each call starts a new recognizer, so no finger or gesture carries over between cases. One event
// can yield no record or several; they are joined in the order they were made.
std::vector<GestureRecord> Feed(const std::vector<FingerEvent>& events) {
  kuv::GestureRecognizer recognizer;
  std::vector<GestureRecord> out;
  for (const FingerEvent& e : events)
    for (const GestureRecord& r : recognizer.feed(e)) out.push_back(r);
  return out;
}

// An event reads as kind, finger number, x, y, time.
constexpr auto D = FingerEvent::Down;
constexpr auto M = FingerEvent::Move;
constexpr auto U = FingerEvent::Up;

// Zoom: the finger distance goes 100, 140, 160, and the lift closes the gesture with flag 4.
// Rotate: the distance only shrinks from 100 to about 92 while the line between the fingers turns
// by about 22 degrees. The taps are complete in one record, so begin and end come together as 1 +
// 4 = 5.
TEST(GestureRecognizer, FingerMovementsMakeTheirGestures) {
  const struct {
    const char* name;
    std::vector<FingerEvent> events;
    std::vector<uint32_t> ids;    // one per record
    std::vector<uint32_t> flags;  // 1 begin, 4 end
  } cases[] = {
      {"zoom", {{D, 1, 100, 100, 0}, {D, 2, 200, 100, 20}, {M, 2, 240, 100, 60}, {M, 2, 260, 100, 80}, {U, 2, 260, 100, 90}},
       {3, 3, 3}, {1, 0, 4}},
      {"pan", {{D, 1, 100, 100, 0}, {D, 2, 200, 100, 20}, {M, 1, 100, 108, 40}, {M, 2, 200, 108, 50},
               {M, 1, 100, 116, 60}, {M, 2, 200, 116, 70}, {U, 1, 100, 116, 80}},
       {4, 4, 4}, {1, 0, 4}},
      {"rotate", {{D, 1, 100, 100, 0}, {D, 2, 200, 100, 20}, {M, 2, 185, 135, 60}, {U, 2, 185, 135, 90}}, {5, 5}, {1, 4}},
      {"two-finger tap", {{D, 1, 100, 100, 0}, {D, 2, 140, 100, 30}, {U, 1, 100, 100, 200}, {U, 2, 140, 100, 210}}, {6}, {5}},
      {"press and tap", {{D, 1, 100, 100, 0}, {D, 2, 130, 90, 600}, {U, 2, 130, 90, 700}, {U, 1, 100, 100, 900}}, {7}, {5}},
      {"slow lift is no tap", {{D, 1, 100, 100, 0}, {D, 2, 140, 100, 30}, {U, 1, 100, 100, 800}}, {}, {}},
      {"one finger is no gesture", {{D, 1, 100, 100, 0}, {M, 1, 300, 300, 50}, {U, 1, 300, 300, 90}}, {}, {}},
      {"a third finger ends it", {{D, 1, 100, 100, 0}, {D, 2, 200, 100, 20}, {M, 2, 240, 100, 60}, {D, 3, 50, 50, 70},
                                  {M, 2, 300, 100, 80}, {U, 3, 50, 50, 90}}, {3, 3}, {1, 4}},
  };
  for (const auto& k : cases) {
    const std::vector<GestureRecord> records = Feed(k.events);
    // Must stop here on a mismatch, because the loop indexes ids and flags by record number.
    ASSERT_EQ(records.size(), k.ids.size()) << k.name;
    uint32_t sequence = 0;
    for (size_t i = 0; i < records.size(); ++i) {
      EXPECT_EQ(Word(records[i], 0), 48u) << k.name;
      EXPECT_EQ(Word(records[i], 8), k.ids[i]) << k.name << " " << i;
      EXPECT_EQ(Word(records[i], 4), k.flags[i]) << k.name << " " << i;
      EXPECT_GT(Word(records[i], 24), sequence) << k.name;  // sequence numbers rise
      sequence = Word(records[i], 24);
      EXPECT_EQ(Word(records[i], 20), Word(records[0], 20)) << k.name;  // one instance
    }
  }
}

TEST(GestureRecognizer, Arguments) {
  // Zoom: the distance between the fingers, located at their centre.
  std::vector<GestureRecord> zoom = Feed({{D, 1, 100, 100, 0}, {D, 2, 200, 100, 20}, {M, 2, 260, 100, 60}});
  ASSERT_EQ(zoom.size(), 1u);
  // 260 - 100 = 160 between the fingers; the centre is (100 + 260) / 2 = 180 across and 100 down.
  EXPECT_EQ(Word(zoom[0], 32), 160u);
  EXPECT_EQ(Half(zoom[0], 16), 180);
  EXPECT_EQ(Half(zoom[0], 18), 100);
  // Press and tap: at the held finger, the tap's offset from it packed as x (low), y (high).
  std::vector<GestureRecord> tap = Feed({{D, 1, 100, 100, 0}, {D, 2, 130, 90, 600}, {U, 2, 130, 90, 700}});
  ASSERT_EQ(tap.size(), 1u);
  EXPECT_EQ(Half(tap[0], 16), 100);
  EXPECT_EQ(Half(tap[0], 18), 100);
  // The offset is 130 - 100 = 30 = 0x001E in the low half and 90 - 100 = -10 = 0xFFF6 in the high
  // half. The record comes at the second finger's lift, while the first is still down.
  EXPECT_EQ(Word(tap[0], 32), 0xFFF6001Eu);
  // Rotate: the angle turned, in the system's encoding ((angle + 2 pi) / 4 pi x 65535).
  std::vector<GestureRecord> turn = Feed({{D, 1, 0, 0, 0}, {D, 2, 100, 0, 10}, {M, 2, 0, 100, 50}});
  ASSERT_EQ(turn.size(), 1u);
  // A quarter turn gives 2.5 pi / 4 pi = 0.625 of 65535, about 40959.4; the tolerance of 1 leaves
  // room for either rounding.
  EXPECT_NEAR(static_cast<double>(Word(turn[0], 32)), (3.14159265 / 2 + 2 * 3.14159265) / (4 * 3.14159265) * 65535, 1.0);
}

}  // namespace
