// Group 0x12, platform and system queries and the gesture labels.
#include <gtest/gtest.h>

#include <sys/utsname.h>

#include <cstdio>
#include <cstring>

#include "advasm/program.h"
#include "core/context.h"
#include "kuv/input/touch.h"
#include "os/system_info.h"
#include "platform/list.h"
#include "script/call_records.h"
#include "script/gesture.h"
#include "support/engine_machine.h"

namespace {

using advasm::imm;
using advasm::none;
using advasm::Program;
using advasm::reg;
using advtest::ScriptMachine;

TEST(SystemQueries, OsVersionFromTheKernelAndZeroOutsideItsSelectors) {
  utsname name{};
  ASSERT_EQ(uname(&name), 0);
  unsigned major = 0, minor = 0;
  // Only the leading "major.minor" of the release text is read and the rest is ignored. Both
  // numbers start at 0, so a part that does not parse stays 0.
  std::sscanf(name.release, "%u.%u", &major, &minor);
  Program p;
  const int32_t selectors[] = {0, 1, 3, 7, 8, 9, -1};
  // Selector i answers into register i + 1, so registers 5 to 7 hold the results for 8, 9 and -1.
  for (int i = 0; i < 7; ++i) p.call("get_os_version", 1 + i, {imm(selectors[i])});
  p.end();
  ScriptMachine m(p);
  // A non-zero start value makes the expected zeros meaningful: the command has to write them,
  // since an untouched register would still read 55.
  for (int i = 1; i <= 7; ++i) m.ctx()->registers[i] = 55;
  m.Run();
  EXPECT_EQ(m.reg(1), static_cast<int32_t>(major));
  EXPECT_EQ(m.reg(2), static_cast<int32_t>(minor));
  EXPECT_EQ(m.reg(3), 2);  // the NT platform
  EXPECT_EQ(m.reg(4), 1);  // a workstation
  EXPECT_EQ(m.reg(5), 0);
  EXPECT_EQ(m.reg(6), 0);
  EXPECT_EQ(m.reg(7), 0);
}

TEST(SystemQueries, MemoryAndDiskInMebibytes) {
  adv::os::MemoryStatus status;
  ASSERT_TRUE(adv::os::memory_status(&status));
  Program p;
  p.call("get_memory_status", 1, {imm(1), imm(10)});
  p.call("get_memory_status", 2, {imm(0), imm(-1)});  // a percentage: 0 MiB
  p.call("get_memory_status", 3, {imm(8), imm(11)});  // no such figure
  p.call("get_memory_status", 4, {imm(1), imm(4096)});  // outside TempMemory: nothing stored
  p.call("get_disk_free", 5, {imm(3), imm(12)});
  p.end();
  ScriptMachine m(p);
  AdvContext* c = m.ctx();
  // The 99s show that the slot named by the second operand is really overwritten with 0, even for
  // selector 8, which has no figure.
  c->tempMemory[10] = c->tempMemory[11] = c->tempMemory[12] = 99;
  m.Run();
  // A shift by 20 divides by 1048576, so 8 GiB would read as 8192.
  EXPECT_EQ(m.reg(1), static_cast<int32_t>(status.total_physical >> 20));
  EXPECT_GT(m.reg(1), 0);
  EXPECT_EQ(c->tempMemory[10], 0);
  EXPECT_EQ(m.reg(2), 0);
  EXPECT_EQ(m.reg(3), 0);
  EXPECT_EQ(c->tempMemory[11], 0);
  // A slot number out of range only drops the store; the figure itself is still returned.
  EXPECT_EQ(m.reg(4), m.reg(1));
  EXPECT_EQ(m.reg(5), 0);
  EXPECT_EQ(c->tempMemory[12], 0);
  EXPECT_FALSE(m.log().has("not stack"));
}

TEST(SystemQueries, NoThreeDDeviceAndNoTouchHeadless) {
  Program p;
  for (int s = 0; s < 4; ++s) p.call("get_3d_device_info", 1 + s, {imm(s), imm(0)});
  p.call("is_3d", 5, {});
  p.call("get_3d_value1", 6, {});
  p.call("get_3d_memory", 7, {});
  p.call("is_touch", 8, {});
  p.call("set_touch_mode", 0, {imm(5)});
  p.call("is_touch_mode", 9, {});
  p.call("set_touch_mode", 0, {imm(0)});
  p.call("is_touch_mode", 10, {});
  p.end();
  ScriptMachine m(p);
  for (int i = 1; i <= 10; ++i) m.ctx()->registers[i] = 55;
  m.Run();
  // These eight queries must each write 0 over the 55 set before the run.
  for (int i = 1; i <= 8; ++i) EXPECT_EQ(m.reg(i), 0) << i;
  // Mode 5 reads back as 1, so the query tells whether a mode is on, not which number was set.
  EXPECT_EQ(m.reg(9), 1);
  EXPECT_EQ(m.reg(10), 0);
  EXPECT_TRUE(m.log().has("is_touch Touch is not alive."));
  // Every operand pushed for these calls must be popped again, including those of queries that
  // only answer 0.
  EXPECT_EQ(m.ctx()->stackDepth, 0);
}

TEST(SystemQueries, GestureIdsOutsideThreeToSevenAreRefused) {
  const struct {
    int32_t id;
    int32_t result;
  } cases[] = {{2, 0}, {3, 1}, {5, 1}, {7, 1}, {8, 0}, {-1, 0}};
  // A new machine for each id keeps the logs apart, so a message found below belongs to this id
  // alone.
  for (const auto& k : cases) {
    Program p;
    p.call("gesture_call_set", 1, {imm(k.id), imm(0x20)});
    // Reset follows set in the same run, so an accepted id also ends with its label removed.
    p.call("gesture_call_reset", 2, {imm(k.id)});
    p.end();
    ScriptMachine m(p);
    m.Run();
    EXPECT_EQ(m.reg(1), k.result) << k.id;
    EXPECT_EQ(m.reg(2), k.result) << k.id;
    const bool refused = k.result == 0;
    // Comparing with refused checks both ways: the message must appear for 2, 8 and -1 and must be
    // missing for 3, 5 and 7.
    EXPECT_EQ(m.log().has("gesture_call_set : 未定義コード[" + std::to_string(k.id) + "]"), refused) << k.id;
    EXPECT_EQ(m.log().has("gesture_call_reset : 未定義コード[" + std::to_string(k.id) + "]"), refused) << k.id;
    // Holds for both outcomes: an accepted label was cleared by the reset, and a refused id must
    // not have written to any slot.
    for (uint32_t label : m.ctx()->gesture.dwLabels) EXPECT_EQ(label, 0u) << k.id;
  }
}

// A record as the platform hands it over.
kuv::GestureRecord Record(uint32_t id, int16_t x, int16_t y, uint32_t arguments, uint32_t instance, uint32_t sequence) {
  kuv::GestureRecord r;
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(r.bytes + at, &v, 4); };
  // The first word is the record's size in bytes, the same 48 that the recognizer's own records
  // carry.
  put32(0, 48);
  put32(ADV_GESTURE_AT_ID, id);
  std::memcpy(r.bytes + ADV_GESTURE_AT_X, &x, 2);
  std::memcpy(r.bytes + ADV_GESTURE_AT_Y, &y, 2);
  put32(ADV_GESTURE_AT_INSTANCE, instance);
  put32(ADV_GESTURE_AT_SEQUENCE, sequence);
  put32(ADV_GESTURE_AT_ARGUMENTS, arguments);
  return r;
}

// The headless desktop starts at 0, 0, so no monitor edge is taken off.
TEST(SystemQueries, GestureInfoReadsTheLastRecord) {
  // Selectors 0 to 5 give the argument, x, y, the sequence number, the instance and 0. For id 7
  // selectors 1 and 2 give the delta instead of the position: 0x0005FFF6 splits into low half
  // 0xFFF6 = -10 and high half 5, so the record's 40 and 50 do not show.
  const struct {
    uint32_t id;
    int32_t values[6];  // selectors 0..5
  } cases[] = {
      {3, {150, 40, 50, 9, 8, 0}},
      {5, {150, 40, 50, 9, 8, 0}},
      {7, {0x0005FFF6, -10, 5, 9, 8, 0}},  // press and tap: the delta packed in the argument
  };
  for (const auto& k : cases) {
    Program p;
    for (int s = 0; s < 6; ++s) p.call("get_gesture_info", 1 + s, {imm(s)});
    p.end();
    ScriptMachine m(p);
    const uint32_t arguments = k.id == 7 ? 0x0005FFF6u : 150u;
    const kuv::GestureRecord r = Record(k.id, 40, 50, arguments, 8, 9);
    // The callback is handed only the bytes and no machine, so m has to exist before this call for
    // its context to receive the record.
    AdvGestureCallback(r.bytes);
    m.Run();
    for (int s = 0; s < 6; ++s) EXPECT_EQ(m.reg(1 + s), k.values[s]) << k.id << " selector " << s;
  }
}

// The platform's fingers become a rotate gesture; its label runs as a subroutine and returns.
// A gesture without a label only updates the stored record.
TEST(SystemQueries, ARotateGestureRunsItsLabel) {
  Program p;
  advasm::Label main = p.label();
  // Jumps over the handler, which would otherwise run as part of the main flow and count once too
  // often.
  p.jmp(main);
  const uint32_t handler = p.here();
  p.add(reg(20), imm(1));
  p.ret();
  p.bind(main);
  p.call("gesture_call_set", 1, {imm(5), imm(handler)});
  // The script idles here: set_title yields, so each Run makes a bounded step and returns,
  // although the loop itself has no end.
  advasm::Label idle = p.label_here();
  p.call("set_title", 0, {none()});
  p.jmp(idle);
  ScriptMachine m(p);
  m.Run();
  // Without an accepted label the gesture could not start the handler, and the checks below would
  // say nothing.
  ASSERT_EQ(m.reg(1), 1);
  // Two fingers come down together and turn by 45 degrees about their centre.
  kuv::touch_post({kuv::FingerEvent::Down, 1, 100, 100, 1000});
  kuv::touch_post({kuv::FingerEvent::Down, 2, 200, 100, 1010});
  kuv::touch_post({kuv::FingerEvent::Move, 2, 185, 135, 1050});
  m.BeginInputFrame();  // delivers the rotate's first record
  // Delivery only pushes the return frame and redirects the script; the handler's code waits for
  // the next Run.
  EXPECT_EQ(KuvListGetDataCount(m.ctx()->retStack, ADV_TAG_DATA_ENTRY), 1);
  m.Run();
  EXPECT_EQ(m.reg(20), 1);
  // The handler's ret has taken the frame off again, and the script is back in its idle loop.
  EXPECT_EQ(KuvListGetDataCount(m.ctx()->retStack, ADV_TAG_DATA_ENTRY), 0);
  // A zoom has no label: the record changes, the script does not move.
  uint32_t point = m.ctx()->vm.scriptPoint;
  const kuv::GestureRecord zoom = Record(3, 1, 2, 3, 4, 5);
  AdvGestureCallback(zoom.bytes);
  EXPECT_EQ(m.ctx()->vm.scriptPoint, point);
  // All 48 bytes are compared, so the whole record has to be kept, not just the fields the queries
  // read.
  EXPECT_EQ(std::memcmp(m.ctx()->gesture.lastRecord, zoom.bytes, 48), 0);
  m.Run();
  // Still 1: the zoom must not run the rotate label, nor may the earlier rotate run it a second
  // time.
  EXPECT_EQ(m.reg(20), 1);
}

}  // namespace
