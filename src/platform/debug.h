// Platform functions: debug family (debug mode and the debug views).
#pragma once
#include <cstdint>

#include "platform/api.h"

#define KUV_DEBUG_FUNCTIONS(X)                                                                 \
  /* Nonzero in debug mode (the runner's --debug). */                                         \
  X(int, KuvDebugIs, (void), ())                                                               \
  /* Hands view ID the address of a word that holds a table's address, and how many 32-bit     \
     values of the table it shows. */                                                          \
  X(void, KuvDebugSetData, (int id, void* address, int count), (id, address, count))           \
  X(void, KuvDebugSetEBP, (void* address), (address))                                          \
  X(void, KuvDebugSetESP, (void* address), (address))                                          \
  /* A debug view: ID, title (CP932), type (1 text, 3 table); shown at first. 0 outside debug   \
     mode. */                                                                                  \
  X(int, KuvDebugWindowCreate, (int id, const char* title, int type), (id, title, type))       \
  /* Hides a shown view, shows a hidden one. */                                                \
  X(void, KuvDebugWindowToggleControl, (int id), (id))                                         \
  /* The panel of the views: 1 shown, 0 hidden (always 0 outside debug mode). */               \
  X(int, KuvDebugWindowGetState, (void), ())                                                   \
  X(void, KuvDebugWindowSetState, (int state), (state))

KUV_DECLARE(KUV_DEBUG_FUNCTIONS)
