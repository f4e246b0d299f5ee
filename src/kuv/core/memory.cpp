// KuvMemoryAlloc and KuvMemoryFree over the C heap, with a count of the live blocks.
#include <atomic>
#include <cstdlib>
#include <string>

#include "kuv/core/log.h"
#include "platform/memory.h"

namespace {
std::atomic<int> g_live_blocks{0};
}

extern "C" void* KuvMemoryAlloc(uint32_t size, int flag) {
  // Sizes come from scripts and files: nothing of theirs needs more, and an absurd size must not
  // reach the heap.
  if (size > KUV_MEMORY_MAX_BLOCK) {
    kuv::log_line(0, "memory: a block of " + std::to_string(size) + " bytes refused (more than 256 MiB)");
    return nullptr;
  }
  // A block of 0 bytes is still a distinct block that KuvMemoryFree accepts.
  const size_t bytes = size ? size : 1;
  void* block = flag == 1 ? std::calloc(1, bytes) : std::malloc(bytes);
  if (block) ++g_live_blocks;
  return block;
}

extern "C" void KuvMemoryFree(void* block) {
  if (!block) return;
  std::free(block);
  --g_live_blocks;
}

extern "C" int KuvGetAllocCount(void) { return g_live_blocks.load(); }
