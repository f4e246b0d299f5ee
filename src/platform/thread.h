// Platform functions: thread family (work thread, window-thread jobs). The render lock
// (KuvRenderLockEnter/Leave) is declared in render.h.
#pragma once
#include "platform/api.h"

// A job run by the work thread or the window thread.
typedef void (*KuvWorkProc)(void* arg);

#define KUV_THREAD_FUNCTIONS(X)                                                                \
  /* Queues PROC(ARG) on the one work thread; jobs run one at a time, in order. FLAGS is 0.    \
     1 when queued, 0 when the platform is not running. */                                     \
  X(int, KuvAttachWorkProcess, (KuvWorkProc proc, void* arg, int flags), (proc, arg, flags))   \
  /* Runs PROC(ARG) on the window (main) thread and returns after it has run. */               \
  X(int, KuvAttachProcess, (KuvWorkProc proc, void* arg), (proc, arg))                         \
  /* 1 when called on the work thread. */                                                      \
  X(int, KuvIsWorkThreadId, (void), ())

KUV_DECLARE(KUV_THREAD_FUNCTIONS)

// The two-argument form.
inline int KuvAttachWorkProcess(KuvWorkProc proc, void* arg) {
  return KuvAttachWorkProcess(proc, arg, 0);
}
