// Waiting on the main thread for a work-thread job: 1 ms sleeps with the render lock left
// around each, so that the job (which takes the lock to store its results) can finish.
#pragma once
#include <chrono>
#include <cstdint>
#include <thread>

#include "platform/render.h"

// Waits while PENDING() holds, at most LIMIT_MS milliseconds of real time; returns the
// milliseconds waited.
template <typename Pending>
int32_t AdvWaitForWork(Pending pending, int32_t limit_ms = 3000) {
  const auto start = std::chrono::steady_clock::now();
  auto waited = [&] {
    return static_cast<int32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
  };
  while (pending()) {
    if (waited() >= limit_ms) break;
    KuvRenderLockLeave();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    KuvRenderLockEnter();
  }
  return waited();
}
