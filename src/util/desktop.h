// Monitors and the process's word size.
#pragma once

struct AdvPoint {
  int x, y;
};
struct AdvRect {
  int left, top, right, bottom;
};

// The monitor nearest to a point: the one containing it, else the one closest to it (ties go
// to the earlier one). Returns its 0-based index and rectangle, -1 when there is none.
int AdvMonitorNearest(const AdvRect* monitors, int count, AdvPoint point, AdvRect* rect);

// The monitor nearest to a point among the displays the platform reports (the desktop).
// Returns its 0-based index and full rectangle, -1 when none matched.
int AdvMonitorRect(AdvPoint point, AdvRect* rect);

// 1 when the process runs as 32-bit code on a 64-bit system, else 0.
int AdvIsWow64();
