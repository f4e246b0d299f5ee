// Platform and system queries of group 0x12 (network, touch, the 3D device, memory, disk, the
// system version, platform counters) and the gesture labels with their callback.
#include <cstring>

#include "core/context.h"
#include "core/sjis_text.h"
#include "os/system_info.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/memory.h"
#include "platform/render.h"
#include "platform/task.h"
#include "platform/window.h"
#include "save/save_folder.h"
#include "script/call_records.h"
#include "script/command.h"
#include "script/gesture.h"
#include "util/desktop.h"

namespace {

// Puts the value together byte by byte, lowest byte first, so the offset needs no alignment and
// the host's byte order doesn't matter. Each byte is widened to unsigned before its shift, so a
// top byte of 0x80 or more never lands in the sign bit of an int. The bytes 01 02 00 00 give
// 0x0201 = 513.
uint32_t Word32(const uint8_t* record, size_t offset) {
  return static_cast<uint32_t>(record[offset]) | (static_cast<uint32_t>(record[offset + 1]) << 8) |
         (static_cast<uint32_t>(record[offset + 2]) << 16) | (static_cast<uint32_t>(record[offset + 3]) << 24);
}

// Reads two bytes, low one first, and keeps the sign: FF FF gives -1, so a coordinate left of or
// above the origin stays negative.
int16_t Word16(const uint8_t* record, size_t offset) {
  return static_cast<int16_t>(static_cast<uint16_t>(record[offset] | (record[offset + 1] << 8)));
}

// Both ends of the range count as known. This is the bounds check for dwLabels: the code below
// calls it before indexing that array with an id from a script or a gesture record.
bool KnownGesture(int32_t id) { return id >= ADV_GESTURE_FIRST_ID && id <= ADV_GESTURE_LAST_ID; }

// ---- network and touch -------------------------------------------------------------------

int IsNetwork(AdvContext* c) {
  const int alive = adv::os::network_alive();
  // The switch only picks the log line; the script receives the value of network_alive unchanged.
  switch (alive) {
    case adv::os::NETWORK_ALIVE_LAN: KuvDebugPrintf(KUV_LOG_TRACE, 0, "is_network NETWORK_ALIVE_LAN"); break;
    case adv::os::NETWORK_ALIVE_WAN: KuvDebugPrintf(KUV_LOG_TRACE, 0, "is_network NETWORK_ALIVE_WAN"); break;
    default: KuvDebugPrintf(KUV_LOG_TRACE, 0, "is_network Network is not alive."); break;
  }
  AdvSetResult(c, alive);
  return 1;
}

// A touch device that the platform reports is present and ready at once.
int IsTouch(AdvContext* c) {
  const int touch = KuvIsTouch();
  if (!touch) KuvDebugPrintf(KUV_LOG_TRACE, 0, "is_touch Touch is not alive.");
  AdvSetResult(c, touch);
  return 1;
}

int TouchEnable(AdvContext* c) {
  // Any nonzero operand is folded to 1, so -1 or 5 switches touch on just as 1 does.
  KuvTouchEnable(AdvArgs(c).Int() != 0 ? 1 : 0);
  return 1;
}

int SetTouchMode(AdvContext* c) {
  KuvTouchMode(AdvArgs(c).Int() != 0 ? 1 : 0);
  return 1;
}

int IsTouchMode(AdvContext* c) {
  AdvSetResult(c, KuvIsTouchMode());
  return 1;
}

// ---- the 3D device -------------------------------------------------------------------------

// The platform has no 3D device (Kuv3DIs is 0, its core record holds no 3D values), so every
// 3D figure is 0; the arguments are still taken.
int Is3D(AdvContext* c) {
  AdvSetResult(c, Kuv3DIs());
  return 1;
}

// Shared by four entries of the command table. It reads no operand, unlike Get3DDeviceInfo, which
// takes two and ignores their values.
int Zero3D(AdvContext* c) {
  AdvSetResult(c, 0);
  return 1;
}

int Get3DDeviceInfo(AdvContext* c) {
  AdvArgs args(c);
  args.Int();  // selector
  args.Int();  // adapter
  AdvSetResult(c, 0);
  return 1;
}

// ---- memory, disk and version --------------------------------------------------------------

// A 64-bit byte count in MiB: the low 32 bits go to the result, the bits above 2^52 bytes to
// TempMemory[index] unless the index is -1 (an index outside the bank stores nothing).
void GiveMebibytes(AdvContext* c, uint64_t bytes, int32_t index) {
  // Result and bank entry together form the 64-bit MiB count, since a shift by 52 is the shift by
  // 20 followed by one of 32. 8 GiB is 2^33 bytes, so the result is 8192 and the upper part 0; the
  // upper part stays 0 below 2^52 bytes.
  AdvSetResult(c, static_cast<int32_t>(static_cast<uint32_t>(bytes >> 20)));
  if (index != -1 && index >= 0 && index < ADV_TEMP_MEMORY_SIZE)
    c->tempMemory[index] = static_cast<int32_t>(static_cast<uint32_t>(bytes >> 52));
}

int GetMemoryStatus(AdvContext* c) {
  AdvArgs args(c);
  const int32_t selector = args.Int();
  const int32_t index = args.Int();
  adv::os::MemoryStatus m;
  adv::os::memory_status(&m);
  // The order of this array is the script's selector numbering, so entries must not be moved: 1 is
  // total physical memory, 2 the available part.
  const uint64_t figures[] = {m.memory_load,         m.total_physical,  m.available_physical,
                              m.total_page_file,     m.available_page_file, m.total_virtual,
                              m.available_virtual,   m.available_extended_virtual};
  const bool known = selector >= 0 && selector < static_cast<int32_t>(std::size(figures));
  // An unknown selector still goes through GiveMebibytes with 0, so a valid index has its bank
  // entry overwritten with 0 instead of keeping the old value.
  GiveMebibytes(c, known ? figures[selector] : 0, index);
  return 1;
}

int GetDiskFree(AdvContext* c) {
  AdvArgs args(c);
  const int32_t selector = args.Int();
  const int32_t index = args.Int();
  adv::os::DiskSpace d;
  // The figures describe the disk that holds the save folder.
  adv::os::disk_free_space(AdvSaveFolderPath, &d);
  const uint64_t figures[] = {d.free_for_caller, d.total, d.total_free};
  const bool known = selector >= 0 && selector < static_cast<int32_t>(std::size(figures));
  GiveMebibytes(c, known ? figures[selector] : 0, index);
  return 1;
}

// Selector 8, the product type of GetProductInfo, is 0: start-up finds no such query here.
int GetOsVersion(AdvContext* c) {
  const int32_t selector = AdvArgs(c).Int();
  const adv::os::SystemVersion v = adv::os::system_version();
  // The selector is the position in this list, for example 2 for the build number. An unknown
  // selector also gives 0, so a script can't tell it from a figure that is 0.
  const uint32_t figures[] = {v.major,         v.minor,       v.build,      v.platform_id, v.service_pack_major,
                              v.service_pack_minor, v.suite_mask, v.product_type, 0};
  const bool known = selector >= 0 && selector < static_cast<int32_t>(std::size(figures));
  AdvSetResult(c, known ? static_cast<int32_t>(figures[selector]) : 0);
  return 1;
}

// ---- platform counters ---------------------------------------------------------------------

int SetPow(AdvContext* c) {
  // Only the low byte is passed on: 0x1FF and -1 both arrive as 255.
  KuvSetPow(AdvArgs(c).Int() & 0xFF);
  return 1;
}

int GetAllocCount(AdvContext* c) {
  AdvSetResult(c, KuvGetAllocCount());
  return 1;
}

int GetChangeWindowModeTime(AdvContext* c) {
  const int time = KuvGetChangeWindowModeTime();
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "get_change_window_mode_time %d", time);
  AdvSetResult(c, time);
  return 1;
}

// ---- gestures ------------------------------------------------------------------------------

int GestureCallSet(AdvContext* c) {
  static const AdvSjisText kUnknown(u8"gesture_call_set : 未定義コード[%d]");
  AdvArgs args(c);
  const int32_t id = args.Int();
  const int32_t label = args.Int();
  if (!KnownGesture(id)) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, kUnknown.c_str(), id);
    AdvSetResult(c, 0);
    return 1;
  }
  // The label is an offset that AdvGestureCallback later adds to vm.labelBase. Storing 0 has the
  // same effect as gesture_call_reset, because the callback treats 0 as no label.
  c->gesture.dwLabels[id] = static_cast<uint32_t>(label);
  // One callback serves all ids and looks up the label itself, so setting it again for a further
  // id is harmless.
  KuvSetGesture(AdvGestureCallback);
  AdvSetResult(c, 1);
  return 1;
}

int GestureCallReset(AdvContext* c) {
  static const AdvSjisText kUnknown(u8"gesture_call_reset : 未定義コード[%d]");
  const int32_t id = AdvArgs(c).Int();
  if (!KnownGesture(id)) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, kUnknown.c_str(), id);
    AdvSetResult(c, 0);
    return 1;
  }
  // Only the label goes; the callback stays installed and keeps updating lastRecord, so
  // get_gesture_info still follows gestures of this id.
  c->gesture.dwLabels[id] = 0;
  AdvSetResult(c, 1);
  return 1;
}

// Answers from the copy that AdvGestureCallback made of the latest record, whether or not that
// gesture had a label.
int GetGestureInfo(AdvContext* c) {
  const int32_t selector = AdvArgs(c).Int();
  const uint8_t* r = c->gesture.lastRecord;
  const uint32_t id = Word32(r, ADV_GESTURE_AT_ID);
  const int32_t x = Word16(r, ADV_GESTURE_AT_X), y = Word16(r, ADV_GESTURE_AT_Y);
  const uint32_t arguments = Word32(r, ADV_GESTURE_AT_ARGUMENTS);
  AdvRect monitor{0, 0, 0, 0};
  AdvMonitorRect(AdvPoint{x, y}, &monitor);
  // For this id the arguments hold two signed 16-bit halves, x low and y high, which selectors 1
  // and 2 return relative to the monitor. With arguments 0x00640802 and a monitor at (1920, 0)
  // they give 2050 - 1920 = 130 and 100. Other ids return the record's own x and y unshifted.
  const bool press_and_tap = id == 7;
  int32_t value = 0;
  switch (selector) {
    case 0:
      value = static_cast<int32_t>(arguments);
      // For these ids the monitor's left edge is subtracted, unsigned so that it wraps without
      // overflow: 2000 on a monitor starting at 1920 gives 80.
      if (id == 3 || id == 4 || id == 6) value = static_cast<int32_t>(arguments - static_cast<uint32_t>(monitor.left));
      break;
    case 1:
      value = press_and_tap ? static_cast<int16_t>(arguments & 0xFFFF) - monitor.left : x;
      break;
    case 2:
      value = press_and_tap ? static_cast<int16_t>(arguments >> 16) - monitor.top : y;
      break;
    case 3: value = static_cast<int32_t>(Word32(r, ADV_GESTURE_AT_SEQUENCE)); break;
    case 4: value = static_cast<int32_t>(Word32(r, ADV_GESTURE_AT_INSTANCE)); break;
    default: break;
  }
  AdvSetResult(c, value);
  return 1;
}

const AdvCommandEntry kCommands[] = {
    {0x120058, "is_network", IsNetwork},
    {0x120059, "is_touch", IsTouch},
    {0x12005b, "touch_enable", TouchEnable},
    {0x12005d, "get_3d_value1", Zero3D},
    {0x12005e, "get_3d_value2", Zero3D},
    {0x12005f, "is_3d_flag", Zero3D},
    {0x120060, "is_3d", Is3D},
    {0x120061, "get_memory_status", GetMemoryStatus},
    {0x120062, "get_disk_free", GetDiskFree},
    {0x120063, "get_os_version", GetOsVersion},
    {0x120064, "get_3d_device_info", Get3DDeviceInfo},
    {0x120065, "set_touch_mode", SetTouchMode},
    {0x120066, "is_touch_mode", IsTouchMode},
    {0x120067, "gesture_call_set", GestureCallSet},
    {0x120068, "gesture_call_reset", GestureCallReset},
    {0x120069, "get_gesture_info", GetGestureInfo},
    {0x12006a, "set_pow", SetPow},
    {0x12006e, "get_3d_memory", Zero3D},
    {0x12007b, "get_alloc_count", GetAllocCount},
    {0x12007f, "get_change_window_mode_time", GetChangeWindowModeTime},
};
// A namespace-scope object, so its constructor receives the table during static initialisation,
// with no explicit call in this file.
const AdvCommandRegistration kRegistration(kCommands);

}  // namespace

// Turns a gesture into a script call. The record must hold at least ADV_GESTURE_RECORD_BYTES
// bytes.
void AdvGestureCallback(const void* record) {
  AdvContext* c = AdvContextGet();
  if (!c || !record) return;
  // Copied before the label is checked, so that gestures without a label also reach
  // get_gesture_info.
  std::memcpy(c->gesture.lastRecord, record, ADV_GESTURE_RECORD_BYTES);
  const uint32_t id = Word32(c->gesture.lastRecord, ADV_GESTURE_AT_ID);
  if (!KnownGesture(static_cast<int32_t>(id)) || c->gesture.dwLabels[id] == 0) return;
  // The current script point is pushed before the next line overwrites it; in the other order the
  // record would hold the label's address and the interrupted place would be lost.
  AdvDataEntryPush(c, ADV_TAG_DATA_ENTRY, c->vm.scriptPoint, ADV_RETURN_CONTINUE);
  c->vm.scriptPoint = c->vm.labelBase + c->gesture.dwLabels[id];
}
