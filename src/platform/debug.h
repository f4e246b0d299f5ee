// Platform functions: debug family (debug mode and the debug views).
#pragma once
#include <cstdint>

#include "platform/api.h"

#define KUV_DEBUG_FUNCTIONS(X)                                                                 \
  /* Nonzero in debug mode (this platform: never). */                                          \
  X(int, KuvDebugIs, (void), ())                                                               \
  /* Hands view ID the address of a word that holds a table's address, and its entry count. */  \
  X(void, KuvDebugSetData, (int id, void* address, int count), (id, address, count))           \
  X(void, KuvDebugSetEBP, (void* address), (address))                                          \
  X(void, KuvDebugSetESP, (void* address), (address))                                          \
  /* A debug view: ID, title (CP932), type (1 text, 3 table). */                               \
  X(int, KuvDebugWindowCreate, (int id, const char* title, int type), (id, title, type))       \
  X(void, KuvDebugWindowToggleControl, (int id), (id))                                         \
  X(int, KuvDebugWindowGetState, (void), ())                                                   \
  X(void, KuvDebugWindowSetState, (int state), (state))

KUV_DECLARE(KUV_DEBUG_FUNCTIONS)
