#include "platform/platform_run.h"

#include <gtest/gtest.h>
#include <unistd.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <cstdlib>
#include <optional>
#include <utility>
#include <fstream>
#include <sstream>

#include "platform/window.h"
#include "support/virtual_screen.h"

#if defined(__SANITIZE_ADDRESS__)
// D-Bus (which SDL starts for a window) keeps an allocation of a thread of its own to the end of
// the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
#endif

namespace platform_test {

void write_text(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

int set_command_line(const std::vector<std::string>& args) {
  std::vector<const char*> argv{"advrun"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  return KuvSetCommandLine(static_cast<int>(argv.size()), argv.data());
}

int run_headless(const std::vector<std::string>& args, KuvStartProc start) {
  std::vector<std::string> all{"--headless"};
  all.insert(all.end(), args.begin(), args.end());
  if (set_command_line(all) != 0) return 0;
  KuvInitParams params;
  KuvDefaultCreate(&params);
  params.start = start;
  if (!KuvInit(&params)) return 0;
  KuvRun();
  KuvUninit();
  return 1;
}

namespace {

// Sets the variables of ENTRIES while it lives, then puts the old values back.
class ScopedEnvironment {
 public:
  explicit ScopedEnvironment(const std::vector<std::pair<std::string, std::string>>& entries) {
    for (const auto& [name, value] : entries) {
      const char* old = std::getenv(name.c_str());
      saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
      setenv(name.c_str(), value.c_str(), 1);
    }
  }
  ~ScopedEnvironment() {
    for (const auto& [name, value] : saved_) value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace

bool run_in_window(const std::vector<std::string>& args, KuvStartProc start) {
  // A virtual screen of the run's own: never the desktop of the person running the tests.
  advtest::VirtualScreen screen;
  if (!screen.ok()) return false;
  const ScopedEnvironment environment(screen.window_environment());
  if (set_command_line(args) != 0) return false;
  KuvInitParams params;
  KuvDefaultCreate(&params);
  params.start = start;
#if defined(__SANITIZE_ADDRESS__)
  // What the display, GL and D-Bus libraries keep to the end of the process is not ours.
  __lsan_disable();
  struct LeakCheckBack {
    ~LeakCheckBack() { __lsan_enable(); }
  } leak_check_back;
#endif
  if (!KuvInit(&params)) return false;
  if (!KuvGetWindowHandle()) {
    KuvUninit();
    return false;
  }
  KuvRun();
  KuvUninit();
  return true;
}

}  // namespace platform_test
