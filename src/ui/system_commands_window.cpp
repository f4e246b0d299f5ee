// Group 0x09, window, screen and system: window size and aspect mode, the window-mode key, the
// window position and monitor size, system metrics, the archive set, the run mode, and the local
// date and time.
#include <cstdint>

#include "core/archive_mount.h"
#include "core/config_file.h"
#include "core/context.h"
#include "core/identity.h"
#include "os/local_time.h"
#include "platform/file.h"
#include "platform/log.h"
#include "platform/window.h"
#include "script/command.h"
#include "ui/system_commands.h"
#include "util/desktop.h"

namespace {

constexpr int32_t kAspectModes = 4;

int CmdChangeWindowSize(AdvContext* c) {
  AdvArgs args(c);
  const int32_t w = args.Int(), h = args.Int();
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "change_window_size %d, %d", w, h);
  KuvChangeWindowSize(w, h);
  return 1;
}

int CmdChangeAspectMode(AdvContext* c) {
  const int32_t mode = AdvArgs(c).Int();
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "change_aspect_mode %d", mode);
  if (mode < 0 || mode >= kAspectModes) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "change_aspect_mode : mode %d outside 0..3", mode);
    return 1;
  }
  static constexpr int32_t kModes[kAspectModes] = {0, 1, 2, 3};
  KuvChangeAspectMode(kModes[mode]);
  return 1;
}

int CmdGetAspectMode(AdvContext* c) {
  const int32_t mode = KuvCheckAspectMode();
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "get_aspect_mode %d", mode);
  AdvSetResult(c, mode);
  return 1;
}

int CmdEnableWindowChange(AdvContext* c) {
  const int32_t on = AdvArgs(c).Int();
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "enable_window_change %d", on);
  KuvWindowChangeEnable(on);
  return 1;
}

int CmdIsEnableWindowChange(AdvContext* c) {
  const int32_t on = KuvWindowChangeEnableIs();
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "[%d]is_enable_window_change", on);
  AdvSetResult(c, on);
  return 1;
}

int CmdGetWindowPos(AdvContext* c) {
  AdvArgs args(c);
  const int32_t xv = args.Int(), yv = args.Int();
  int x = 0, y = 0;
  KuvWindowGetPos(&x, &y);
  AdvTempStore(c, xv, x);
  AdvTempStore(c, yv, y);
  return 1;
}

// The size of the monitor nearest to the window's centre (the fixed desktop in the fixed-window
// edition).
void MonitorSize(int32_t* width, int32_t* height) {
  AdvRect r{0, 0, 0, 0};
  if (AdvFixedWindowMode) {
    KuvWindowRect d{};
    KuvGetDesktopRect(&d);
    r = AdvRect{d.left, d.top, d.right, d.bottom};
  } else {
    int x = 0, y = 0, w = 0, h = 0;
    KuvWindowGetPos(&x, &y);
    KuvGetWindowSize(&w, &h);
    const AdvPoint centre{static_cast<int>(static_cast<uint32_t>(x) + static_cast<uint32_t>(w) / 2),
                          static_cast<int>(static_cast<uint32_t>(y) + static_cast<uint32_t>(h) / 2)};
    AdvMonitorRect(centre, &r);
  }
  *width = r.right - r.left;
  *height = r.bottom - r.top;
}

int CmdGetMonitorSize(AdvContext* c) {
  AdvArgs args(c);
  const int32_t wv = args.Int(), hv = args.Int();
  int32_t w = 0, h = 0;
  MonitorSize(&w, &h);
  AdvTempStore(c, wv, w);
  AdvTempStore(c, hv, h);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "get_monitor_size %d, %d", w, h);
  return 1;
}

// GetSystemMetrics for the platform: one display (the desktop), a three-button mouse with a
// wheel, no touch digitiser; indices this system does not know give 0.
int32_t SystemMetric(int32_t index) {
  KuvWindowRect d{};
  KuvGetDesktopRect(&d);
  const int32_t w = d.right - d.left, h = d.bottom - d.top;
  switch (index) {
    case 0: case 16: case 61: case 78: return w;   // screen, full-screen client, maximised, virtual
    case 1: case 17: case 62: case 79: return h;
    case 19: return 1;                             // mouse present
    case 34: return ADV_MIN_TRACK_WIDTH;                // smallest window
    case 35: return ADV_MIN_TRACK_HEIGHT;
    case 43: return 3;                             // mouse buttons
    case 75: return 1;                             // wheel present
    case 80: return 1;                             // monitors
    case 81: return 1;                             // monitors share one format
    default: return 0;                             // digitiser, touches, remote session, ...
  }
}

int CmdGetSystemMetrics(AdvContext* c) {
  const int32_t index = AdvArgs(c).Int();
  const int32_t value = SystemMetric(index);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "[%d]get_system_metrics %d", value, index);
  AdvSetResult(c, value);
  return 1;
}

int CmdSetSystemPath(AdvContext* c) {
  const int32_t n = AdvArgs(c).Int();
  KuvSystemPathClear();
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "set_system_path %d", n);
  return AdvArchiveMount(n) ? 1 : 0;
}

int CmdIsActive(AdvContext* c) {
  const int32_t active = IsActive();
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "is_active %XH", static_cast<unsigned>(active));
  AdvSetResult(c, active);
  return 1;
}

int CmdGetExeRunMode(AdvContext* c) {
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "get_exe_run_mode %d", AdvExeRunMode);
  AdvSetResult(c, AdvExeRunMode);
  return 1;
}

// ---- date and time ---------------------------------------------------------------------------

int CmdGetDate(AdvContext* c) {
  AdvArgs args(c);
  const int32_t yv = args.Int(), mv = args.Int(), dv = args.Int();
  const adv::os::LocalTime t = adv::os::local_time();
  AdvTempStore(c, yv, t.year);
  AdvTempStore(c, mv, t.month);
  AdvTempStore(c, dv, t.day);
  return 1;
}

int CmdGetDateNumber(AdvContext* c) {
  const adv::os::LocalTime t = adv::os::local_time();
  AdvSetResult(c, t.year * 10000 + t.month * 100 + t.day);
  return 1;
}

int CmdGetTimeNumber(AdvContext* c) {
  const adv::os::LocalTime t = adv::os::local_time();
  AdvSetResult(c, (t.hour * 10000 + t.minute * 100 + t.second) * 1000 + t.milliseconds);
  return 1;
}

const AdvCommandEntry kCommands[] = {
    {0x09000d, "get_date", CmdGetDate},
    {0x090024, "change_window_size", CmdChangeWindowSize},
    {0x090025, "change_aspect_mode", CmdChangeAspectMode},
    {0x090028, "get_aspect_mode", CmdGetAspectMode},
    {0x090029, "get_monitor_size", CmdGetMonitorSize},
    {0x09002a, "get_window_pos", CmdGetWindowPos},
    {0x09002b, "get_system_metrics", CmdGetSystemMetrics},
    {0x09002c, "set_system_path", CmdSetSystemPath},
    {0x09002e, "enable_window_change", CmdEnableWindowChange},
    {0x09002f, "is_enable_window_change", CmdIsEnableWindowChange},
    {0x090038, "get_date_number", CmdGetDateNumber},
    {0x09003c, "get_time_number", CmdGetTimeNumber},
    {0x09003f, "is_active", CmdIsActive},
    {0x090040, "get_exe_run_mode", CmdGetExeRunMode},
};
const AdvCommandRegistration kRegistration(kCommands);

}  // namespace
