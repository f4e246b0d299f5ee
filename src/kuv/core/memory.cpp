// KuvMemoryAlloc and KuvMemoryFree over the C heap, with a count of the live blocks.
#include <atomic>
#include <cstdlib>

#include "platform/memory.h"

namespace {
std::atomic<int> g_live_blocks{0};
}

extern "C" void* KuvMemoryAlloc(uint32_t size, int flag) {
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
