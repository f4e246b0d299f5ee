// Memory status from /proc/meminfo, free disk space from statvfs, the network from the
// interface list and the version from uname.
#include "os/system_info.h"

#include <sys/resource.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>

#include <cstdio>
#include <cstring>

#include "os/path.h"

namespace adv::os {
namespace {

// A "Name: N kB" figure of a /proc file, in bytes (0 when missing).
uint64_t proc_figure(const char* file, const char* name) {
  // The "e" flag closes the file on exec, so a program started meanwhile does not inherit it.
  FILE* f = std::fopen(file, "re");
  if (!f) return 0;
  char line[256];
  uint64_t value = 0;
  const size_t length = std::strlen(name);
  while (std::fgets(line, sizeof line, f)) {
    // The colon must follow directly, so "Swap" would not match the line "SwapTotal:".
    if (std::strncmp(line, name, length) == 0 && line[length] == ':') {
      unsigned long long kb = 0;
      if (std::sscanf(line + length + 1, "%llu", &kb) == 1) value = kb * 1024;
      break;
    }
  }
  std::fclose(f);
  return value;
}

}  // namespace

bool memory_status(MemoryStatus* status) {
  *status = MemoryStatus{};
  const uint64_t total = proc_figure("/proc/meminfo", "MemTotal");
  // total is the divisor below, so zero has to leave here; the caller then finds a zeroed status.
  if (total == 0) return false;
  const uint64_t available = proc_figure("/proc/meminfo", "MemAvailable");
  const uint64_t swap_total = proc_figure("/proc/meminfo", "SwapTotal");
  const uint64_t swap_free = proc_figure("/proc/meminfo", "SwapFree");
  status->total_physical = total;
  status->available_physical = available;
  // Multiplying first keeps the integer division from giving 0: 4 GB available of 16 GB is 400 /
  // 16 = 25, a load of 75.
  status->memory_load = static_cast<uint32_t>(100 - available * 100 / total);
  status->total_page_file = total + swap_total;
  status->available_page_file = available + swap_free;
  // The address space: the process's limit, else the 47-bit user space of x86-64.
  rlimit limit{};
  uint64_t space = uint64_t{1} << 47;
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) space = limit.rlim_cur;
  const uint64_t used = proc_figure("/proc/self/status", "VmSize");
  status->total_virtual = space;
  // The comparison keeps the unsigned subtraction from wrapping.
  status->available_virtual = used < space ? space - used : 0;
  return true;
}

bool disk_free_space(const char* folder, DiskSpace* space) {
  *space = DiskSpace{};
  // disk_path turns an empty path into ".", so an empty folder is refused before it can report the
  // current one.
  if (!folder || !*folder) return false;
  struct statvfs st;
  if (statvfs(disk_path(folder).c_str(), &st) != 0) return false;
  // f_bavail leaves out the blocks reserved for privileged users, which f_bfree includes. Both
  // count units of f_frsize, and the cast makes the product 64-bit.
  space->free_for_caller = static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
  space->total = static_cast<uint64_t>(st.f_blocks) * st.f_frsize;
  space->total_free = static_cast<uint64_t>(st.f_bfree) * st.f_frsize;
  return true;
}

int network_alive() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return NETWORK_NONE;
  int alive = NETWORK_NONE;
  for (const ifaddrs* a = list; a; a = a->ifa_next) {
    const unsigned flags = a->ifa_flags;
    // ifa_addr can be null for an interface without an address. One matching entry is enough, and
    // later entries do not reset the result.
    if (a->ifa_addr && (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK)) alive = NETWORK_ALIVE_LAN;
  }
  // The list belongs to the caller once getifaddrs succeeds.
  freeifaddrs(list);
  return alive;
}

SystemVersion system_version() {
  SystemVersion v;
  utsname name{};
  if (uname(&name) != 0) return v;
  unsigned major = 0, minor = 0, build = 0;
  // One number is enough, and those not read stay 0: "6.1-rc" gives 6, 1, 0. If none is read, v
  // keeps its defaults.
  if (std::sscanf(name.release, "%u.%u.%u", &major, &minor, &build) >= 1) {
    v.major = major;
    v.minor = minor;
    v.build = build;
  }
  return v;
}

}  // namespace adv::os
