// The OS layer's configuration and log sink, given by the runner (or a test). The OS layer calls
// neither the engine nor the platform library; everything it needs from them comes through here.
#pragma once
#include <functional>
#include <string>

namespace adv::os {

struct Config {
  std::string game_folder;               // UTF-8 folder on disk; empty: the current folder
  bool headless = true;                  // boxes are answered, not shown (the runner clears it in a window)
  std::string answer;                    // --answer NAME: the button headless boxes press
  std::string time;                      // --time "YYYY-MM-DD hh:mm:ss": the local time
  std::string web_opener = "xdg-open";   // the program that opens web addresses
  std::string lock_folder;               // folder of the single-instance lock; empty: the default
};

// Replaces the configuration (call before the first service is used; not thread-safe with them).
void configure(const Config& config);
const Config& config();

// Receives every line the OS layer logs (CP932 text, no newline). Level 0 error, 10 trace,
// 16 notice. Without a sink, lines go to stderr as UTF-8.
using LogSink = std::function<void(int level, const std::string& line)>;
void set_log_sink(LogSink sink);
void log_line(int level, const std::string& line);

}  // namespace adv::os
