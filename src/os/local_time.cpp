// Local time: the system clock, or the --time value advanced by the runner's elapsed time.
#include "os/local_time.h"

#include <time.h>

#include <atomic>
#include <cstdio>
#include <mutex>

#include "os/config.h"

namespace adv::os {
namespace {

// Supplies the current local time, converts file times and sleeps. `local_time` decides on each
// call: a configured time that parses is moved on by the elapsed source through `advanced`,
// otherwise the system clock is converted in the machine's time zone. This mutex guards the
// elapsed source, which may be replaced while another thread asks for the time.
std::mutex g_source_mutex;
std::function<uint64_t()> g_elapsed;

LocalTime from_tm(const tm& t, int milliseconds) {
  // `tm` counts years from 1900 and months from 0; the sums here and their reverse in `advanced`
  // must stay in step.
  LocalTime out;
  out.year = t.tm_year + 1900;
  out.month = t.tm_mon + 1;
  out.day_of_week = t.tm_wday;
  out.day = t.tm_mday;
  out.hour = t.tm_hour;
  out.minute = t.tm_min;
  out.second = t.tm_sec;
  out.milliseconds = milliseconds;
  return out;
}

// The month must be 1 to 12, as it indexes the table. 2000 is a leap year, 1900 is not.
int days_in_month(int year, int month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

uint64_t elapsed_ms() {
  // The source runs with the lock held, so it must not call `set_elapsed_source` or `local_time`
  // itself.
  std::lock_guard<std::mutex> lock(g_source_mutex);
  return g_elapsed ? g_elapsed() : 0;
}

// The fixed time plus the elapsed milliseconds; the calendar arithmetic is done in UTC so that no
// time-zone change moves it.
LocalTime advanced(const LocalTime& base, uint64_t ms) {
  tm t{};
  t.tm_year = base.year - 1900;
  t.tm_mon = base.month - 1;
  t.tm_mday = base.day;
  t.tm_hour = base.hour;
  t.tm_min = base.minute;
  t.tm_sec = base.second;
  // Whole seconds go into the calendar and the rest becomes milliseconds: 1999-12-31 23:59:59 plus
  // 1500 ms gives 2000-01-01 00:00:00 and 500 ms.
  const time_t seconds = timegm(&t) + static_cast<time_t>(ms / 1000);
  tm out{};
  gmtime_r(&seconds, &out);
  return from_tm(out, static_cast<int>(ms % 1000));
}

}  // namespace

bool parse_time_text(const char* text, LocalTime* time) {
  if (!text) return false;
  LocalTime t;
  int used = 0;
  // `%n` is not counted among the six conversions. It records where parsing stopped, so trailing
  // text is refused; `used` is looked at only once all six have matched.
  if (std::sscanf(text, "%4d-%2d-%2d %2d:%2d:%2d%n", &t.year, &t.month, &t.day, &t.hour, &t.minute, &t.second,
                  &used) != 6 || text[used] != '\0')
    return false;
  // The month is tested before `days_in_month` is called, which keeps the table index in range.
  if (t.year < 1601 || t.year > 9999 || t.month < 1 || t.month > 12 || t.day < 1 ||
      t.day > days_in_month(t.year, t.month) || t.hour < 0 || t.hour > 23 || t.minute < 0 || t.minute > 59 ||
      t.second < 0 || t.second > 59)
    return false;
  *time = advanced(t, 0);  // fills the day of the week
  return true;
}

LocalTime local_time() {
  const std::string& fixed = config().time;
  if (!fixed.empty()) {
    LocalTime base;
    if (parse_time_text(fixed.c_str(), &base)) return advanced(base, elapsed_ms());
    static std::atomic<bool> told{false};
    // The exchange lets one caller through, so a bad setting is logged once and not at each call.
    if (!told.exchange(true)) log_line(0, "bad local time \"" + fixed + "\": the system clock is used");
  }
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm t{};
  localtime_r(&now.tv_sec, &t);
  return from_tm(t, static_cast<int>(now.tv_nsec / 1000000));
}

LocalTime local_time_of(int64_t unix_nanoseconds) {
  int64_t seconds = unix_nanoseconds / 1000000000;
  int64_t rest = unix_nanoseconds % 1000000000;
  // Division rounds toward zero, so times before 1970 need a borrow: -1 ns becomes second -1 with
  // 999999999 ns, which is 999 ms.
  if (rest < 0) {
    rest += 1000000000;
    --seconds;
  }
  const time_t when = static_cast<time_t>(seconds);
  tm t{};
  localtime_r(&when, &t);
  return from_tm(t, static_cast<int>(rest / 1000000));
}

void set_elapsed_source(std::function<uint64_t()> milliseconds) {
  std::lock_guard<std::mutex> lock(g_source_mutex);
  g_elapsed = std::move(milliseconds);
}

void sleep_ms(uint32_t milliseconds) {
  timespec t{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000};
  // An interrupted `nanosleep` writes the remaining time back into `t`, so the next round sleeps
  // only what is left.
  while (nanosleep(&t, &t) != 0) {
  }
}

}  // namespace adv::os
