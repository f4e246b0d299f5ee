// Platform functions: memory family.
#pragma once
#include <cstdint>

#include "platform/api.h"

#define KUV_MEMORY_FUNCTIONS(X)                                                                \
  /* A block of SIZE bytes or 0; zero-filled when FLAG is 1. A block larger than             \
     KUV_MEMORY_MAX_BLOCK is refused with a log line. */                                       \
  X(void*, KuvMemoryAlloc, (uint32_t size, int flag), (size, flag))                            \
  /* Frees a block of KuvMemoryAlloc; 0 is accepted. */                                        \
  X(void, KuvMemoryFree, (void* block), (block))                                               \
  /* Number of blocks allocated and not yet freed. */                                          \
  X(int, KuvGetAllocCount, (void), ())

// The largest block KuvMemoryAlloc gives: 256 MiB.
inline constexpr uint32_t KUV_MEMORY_MAX_BLOCK = uint32_t{256} << 20;

KUV_DECLARE(KUV_MEMORY_FUNCTIONS)
