// Platform functions: list family. A list holds caller-owned entries, each with a tag;
// releasing the list frees its nodes, never the entries.
#pragma once
#include "platform/api.h"

#define KUV_LIST_FUNCTIONS(X)                                                                  \
  X(KuvHandle, KuvListCreate, (void), ())                                                      \
  /* Adds DATA with TAG at the front; 1, or 0 on failure. */                                   \
  X(int, KuvListPush, (KuvHandle list, void* data, int tag), (list, data, tag))                \
  /* Adds DATA with TAG at the back; 1, or 0 on failure. */                                    \
  X(int, KuvListPushLast, (KuvHandle list, void* data, int tag), (list, data, tag))            \
  /* Removes and returns the first entry with TAG, or 0. */                                    \
  X(void*, KuvListPop, (KuvHandle list, int tag), (list, tag))                                 \
  /* Removes and returns the first entry of any tag, or 0. */                                  \
  X(void*, KuvListPopFirst, (KuvHandle list), (list))                                          \
  /* Removes the first node that holds DATA; 1 when one was removed, else 0. */                \
  X(int, KuvListRemove, (KuvHandle list, void* data), (list, data))                            \
  /* Number of entries with TAG. */                                                            \
  X(int, KuvListGetDataCount, (KuvHandle list, int tag), (list, tag))                          \
  /* Entry INDEX (0 = front) among those with TAG, or 0. */                                    \
  X(void*, KuvListGetData, (KuvHandle list, int tag, int index), (list, tag, index))           \
  X(void, KuvListRelease, (KuvHandle list), (list))

KUV_DECLARE(KUV_LIST_FUNCTIONS)
