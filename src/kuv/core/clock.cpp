// KuvtimeGetTime, KuvUpdateTime, KuvRandom and KuvRandomEx.
#include "kuv/core/clock.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <random>

#include "platform/time.h"

namespace kuv {
namespace {

// Readers see only the cached now_us, which changes when clock_start, clock_begin_frame or
// KuvUpdateTime stores to it, so reads between those calls agree.
struct ClockState {
  std::atomic<bool> virtual_clock{true};
  std::atomic<uint64_t> now_us{0};
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

ClockState& clock_state() {
  static ClockState state;
  return state;
}

struct RandomState {
  std::mutex mutex;
  // The fixed seed makes the sequence repeat from run to run until random_seed replaces it.
  std::mt19937 generator{1};
};

RandomState& random_state() {
  static RandomState state;
  return state;
}

uint64_t monotonic_us() {
  const auto elapsed = std::chrono::steady_clock::now() - clock_state().start;
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count());
}

uint32_t next_random() {
  RandomState& r = random_state();
  std::lock_guard<std::mutex> lock(r.mutex);
  // Dropping the lowest bit leaves 0 to 2^31 - 1, which stays non-negative as a signed 32-bit int.
  return r.generator() >> 1;
}

}  // namespace

void clock_start(bool virtual_clock) {
  ClockState& c = clock_state();
  c.virtual_clock = virtual_clock;
  c.start = std::chrono::steady_clock::now();
  c.now_us = 0;
}

void clock_begin_frame(int64_t frame) {
  ClockState& c = clock_state();
  if (c.virtual_clock) {
    // Frame 1 starts at 0; frame n at (n - 1) x 1000000 / 60 us, computed whole so nothing drifts.
    const int64_t index = frame > 0 ? frame - 1 : 0;
    // Multiplying first keeps the fraction: frame 4 gives 3000000 / 60 = 50000, where three steps
    // of 16666 would give 49998.
    c.now_us = static_cast<uint64_t>(index) * 1000000ull / 60ull;
  } else {
    c.now_us = monotonic_us();
  }
}

uint64_t clock_now_us() { return clock_state().now_us; }

void random_seed(uint32_t seed) {
  RandomState& r = random_state();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.generator.seed(seed);
}

}  // namespace kuv

extern "C" uint32_t KuvtimeGetTime(void) {
  // The cast wraps after 2^32 ms, about 49.7 days; unsigned differences stay right across one
  // wrap.
  return static_cast<uint32_t>(kuv::clock_now_us() / 1000u);
}

extern "C" void KuvUpdateTime(void) {
  kuv::ClockState& c = kuv::clock_state();
  // On the virtual clock this does nothing, so time stands still within a frame.
  if (!c.virtual_clock) c.now_us = kuv::monotonic_us();
}

extern "C" uint32_t KuvRandom(void) { return kuv::next_random(); }
// Shares one generator with KuvRandom, so a call to either advances both.
extern "C" uint32_t KuvRandomEx(void) { return kuv::next_random(); }
