// The platform clock: a cached 32-bit millisecond value. In a window it follows the monotonic
// clock; headless it is virtual and advances by exactly 1000/60 ms per frame.
#pragma once
#include <cstdint>

namespace kuv {

void clock_start(bool virtual_clock);
// The start of frame FRAME (1 is the first): refreshes the cached time.
void clock_begin_frame(int64_t frame);
// Microseconds since clock_start (virtual: those of the current frame).
uint64_t clock_now_us();
// Seeds the random numbers.
void random_seed(uint32_t seed);

}  // namespace kuv
