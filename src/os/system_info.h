// Memory status, free disk space, the network and the system version (GlobalMemoryStatusEx,
// GetDiskFreeSpaceExA, IsNetworkAlive, GetVersionExA).
#pragma once
#include <cstdint>

namespace adv::os {

struct MemoryStatus {
  uint32_t memory_load = 0;      // percent in use
  uint64_t total_physical = 0;
  uint64_t available_physical = 0;
  uint64_t total_page_file = 0;  // physical + swap
  uint64_t available_page_file = 0;
  uint64_t total_virtual = 0;
  uint64_t available_virtual = 0;
  uint64_t available_extended_virtual = 0;  // always 0
};
bool memory_status(MemoryStatus* status);

struct DiskSpace {
  uint64_t free_for_caller = 0;
  uint64_t total = 0;
  uint64_t total_free = 0;
};
bool disk_free_space(const char* folder, DiskSpace* space);

// IsNetworkAlive: 1 (a LAN) when an interface other than the loopback is up and running with an
// address, else 0. Nothing here is a dial-up (WAN) link.
enum : int { NETWORK_NONE = 0, NETWORK_ALIVE_LAN = 1, NETWORK_ALIVE_WAN = 2 };
int network_alive();

// GetVersionExA's numbers, from the kernel's release ("6.1.0-..." gives 6, 1, 0): the NT platform
// (2), a workstation (product type 1), no service pack and no suite bits.
struct SystemVersion {
  uint32_t major = 0, minor = 0, build = 0;
  uint32_t platform_id = 2;
  uint32_t service_pack_major = 0, service_pack_minor = 0;
  uint32_t suite_mask = 0;
  uint32_t product_type = 1;
};
SystemVersion system_version();

}  // namespace adv::os
