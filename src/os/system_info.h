// Memory status and free disk space (GlobalMemoryStatusEx, GetDiskFreeSpaceExA).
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

}  // namespace adv::os
