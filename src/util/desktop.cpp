/*
 * Picks the monitor for a point by the smallest squared distance to each rectangle. AdvMonitorRect
 * passes the whole desktop as a single monitor, so its index is 0, or -1 when the desktop is
 * empty. A separate check uses the machine name from uname to tell a 32-bit process on a 64-bit
 * system.
 */
#include "util/desktop.h"

#include <sys/utsname.h>

#include <cstdint>
#include <cstring>

#include "platform/window.h"

namespace {

// Squared distance from a point to a rectangle (0 inside; right and bottom are exclusive).
int64_t distance2(const AdvRect& r, AdvPoint p) {
  // The + 1 below makes an exclusive edge count as outside: with right 100, x 100 gives 1.
  int64_t dx = 0, dy = 0;
  if (p.x < r.left) dx = r.left - p.x;
  else if (p.x >= r.right) dx = static_cast<int64_t>(p.x) - r.right + 1;
  if (p.y < r.top) dy = r.top - p.y;
  else if (p.y >= r.bottom) dy = static_cast<int64_t>(p.y) - r.bottom + 1;
  return dx * dx + dy * dy;
}

}  // namespace

int AdvMonitorNearest(const AdvRect* monitors, int count, AdvPoint point, AdvRect* rect) {
  int best = -1;
  int64_t best_distance = 0;
  for (int i = 0; i < count; ++i) {
    const int64_t d = distance2(monitors[i], point);
    if (best < 0 || d < best_distance) {
      best = i;
      best_distance = d;
    }
  }
  if (best >= 0 && rect) *rect = monitors[best];
  return best;
}

int AdvMonitorRect(AdvPoint point, AdvRect* rect) {
  KuvWindowRect desktop{};
  KuvGetDesktopRect(&desktop);
  if (desktop.right <= desktop.left || desktop.bottom <= desktop.top) return -1;
  const AdvRect monitor{desktop.left, desktop.top, desktop.right, desktop.bottom};
  return AdvMonitorNearest(&monitor, 1, point, rect);
}

int AdvIsWow64() {
  if (sizeof(void*) != 4) return 0;
  struct utsname name;
  if (uname(&name) != 0) return 0;
  return std::strstr(name.machine, "64") ? 1 : 0;
}
