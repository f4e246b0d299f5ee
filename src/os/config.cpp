// The OS layer's configuration and its log sink.
#include "os/config.h"

#include <cstdio>
#include <mutex>

#include "os/text.h"

namespace adv::os {
namespace {

Config g_config;
std::mutex g_sink_mutex;
LogSink g_sink;

}  // namespace

void configure(const Config& config) { g_config = config; }

const Config& config() { return g_config; }

void set_log_sink(LogSink sink) {
  std::lock_guard<std::mutex> lock(g_sink_mutex);
  g_sink = std::move(sink);
}

void log_line(int level, const std::string& line) {
  // The sink runs with this mutex held, so it must not call log_line or set_log_sink itself. In
  // return, once set_log_sink has returned, the previous sink is no longer running.
  std::lock_guard<std::mutex> lock(g_sink_mutex);
  if (g_sink) {
    g_sink(level, line);
    return;
  }
  std::fprintf(stderr, "%s\n", cp932_to_utf8(line).c_str());
}

}  // namespace adv::os
