// KuvDebugPrintf and KuvErrorLogPrintf: formatted lines to the --log file, to stderr (errors
// only, every line in debug mode) and to the output debug view.
#include "kuv/core/log.h"

#include <iconv.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "kuv/core/options.h"
#include "kuv/debug/debug_views.h"
#include "platform/log.h"

namespace kuv {
namespace {

struct LogState {
  std::mutex mutex;
  FILE* file = nullptr;
  std::string path;  // of the open file
  std::atomic<int> level{16};
  // Lines above level 0 reach stderr only in debug mode; without a file they go nowhere else.
  std::atomic<bool> debug{false};
  std::atomic<bool> file_open{false};
};

LogState& state() {
  static LogState instance;
  return instance;
}

}  // namespace

std::string format_text(const char* format, va_list ap) {
  if (!format) return std::string();
  va_list copy;
  va_copy(copy, ap);
  char small[512];
  const int n = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (n < 0) return std::string(format);
  if (static_cast<size_t>(n) < sizeof small) return std::string(small, n);
  std::vector<char> big(static_cast<size_t>(n) + 1);
  std::vsnprintf(big.data(), big.size(), format, ap);
  return std::string(big.data(), n);
}

namespace {

// One line per call: trailing newlines are dropped, inner ones kept.
std::string trim_newlines(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

}  // namespace

std::string cp932_to_utf8(const std::string& cp932) {
  bool ascii = true;
  for (unsigned char c : cp932) ascii = ascii && c < 0x80;
  if (ascii) return cp932;
  iconv_t cd = iconv_open("UTF-8", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) return cp932;
  std::string out;
  char buffer[256];
  char* in = const_cast<char*>(cp932.data());
  size_t in_left = cp932.size();
  while (in_left > 0) {
    char* dst = buffer;
    size_t dst_left = sizeof buffer;
    const size_t r = iconv(cd, &in, &in_left, &dst, &dst_left);
    out.append(buffer, dst - buffer);
    if (r == static_cast<size_t>(-1) && errno != E2BIG) {
      // A byte that starts no CP932 character: show it as "?" and go on after it.
      out.push_back('?');
      ++in;
      --in_left;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(cd);
  return out;
}

void log_start() {
  LogState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.level = options().log_level;
  s.debug = options().debug;
  if (s.file && s.path == options().log_file) return;  // opened already by the command line
  if (s.file) std::fclose(s.file);
  s.file = nullptr;
  s.path = options().log_file;
  if (!s.path.empty()) {
    s.file = std::fopen(s.path.c_str(), "w");
    if (!s.file) std::fprintf(stderr, "log: cannot open %s for writing\n", s.path.c_str());
  }
  s.file_open = s.file != nullptr;
}

void log_stop() {
  LogState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.file) std::fclose(s.file);
  s.file = nullptr;
  s.path.clear();
  s.level = Options().log_level;
  s.debug = false;
  s.file_open = false;
}

bool log_wanted(int level) {
  const LogState& s = state();
  if (level > s.level.load(std::memory_order_relaxed)) return false;
  return level <= KUV_LOG_ERROR || s.debug.load(std::memory_order_relaxed) ||
         s.file_open.load(std::memory_order_relaxed);
}

void log_line(int level, const std::string& cp932) {
  LogState& s = state();
  const std::string text = trim_newlines(cp932);
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (level > s.level) return;
    const std::string line = cp932_to_utf8(text) + "\n";
    if (level <= KUV_LOG_ERROR || s.debug) std::fwrite(line.data(), 1, line.size(), stderr);
    if (s.file) {
      std::fwrite(line.data(), 1, line.size(), s.file);
      std::fflush(s.file);
    }
    if (!s.debug) return;
  }
  debug_output_line(text);
}

}  // namespace kuv

extern "C" void KuvDebugVPrintf(int level, int, const char* format, va_list ap) {
  if (!kuv::log_wanted(level)) return;  // dropped lines are not even formatted
  kuv::log_line(level, kuv::format_text(format, ap));
}

extern "C" void KuvErrorLogVPrintf(const char* format, va_list ap) {
  kuv::log_line(KUV_LOG_ERROR, kuv::format_text(format, ap));
}
