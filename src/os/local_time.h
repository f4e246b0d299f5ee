// Local time (GetLocalTime). --time (os/config.h) fixes it; an elapsed-time source given by the
// runner (the platform clock) makes the fixed time advance with it.
#pragma once
#include <cstdint>
#include <functional>

namespace adv::os {

struct LocalTime {
  int year = 0, month = 0, day_of_week = 0, day = 0;   // month 1..12, day_of_week 0 = Sunday
  int hour = 0, minute = 0, second = 0, milliseconds = 0;
};

LocalTime local_time();
// The local time of a moment given in nanoseconds since 1970-01-01 UTC (file times).
LocalTime local_time_of(int64_t unix_nanoseconds);

// Milliseconds elapsed since start; added to a --time value (null: the time stays fixed).
void set_elapsed_source(std::function<uint64_t()> milliseconds);

// Parses "YYYY-MM-DD hh:mm:ss"; false when malformed or out of range.
bool parse_time_text(const char* text, LocalTime* time);

void sleep_ms(uint32_t milliseconds);

}  // namespace adv::os
