// Platform functions: time family (clock and random numbers).
#pragma once
#include <cstdint>

#include "platform/api.h"

#define KUV_TIME_FUNCTIONS(X)                                                                  \
  /* Wrapping 32-bit milliseconds, cached: refreshed at the start of each frame. */            \
  X(uint32_t, KuvtimeGetTime, (void), ())                                                      \
  /* Refreshes the cached time (headless: the virtual clock does not move). */                 \
  X(void, KuvUpdateTime, (void), ())                                                           \
  /* 0 .. 2^31-1 from the one seeded generator (--seed). */                                    \
  X(uint32_t, KuvRandom, (void), ())                                                           \
  X(uint32_t, KuvRandomEx, (void), ())

KUV_DECLARE(KUV_TIME_FUNCTIONS)
