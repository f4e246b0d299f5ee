// A virtual X server of a test's own (Xvfb on a free display number) with a small window manager
// (evilwm, so that full screen and window sizes behave as on a desktop). Both end with the object.
// Tests that need a window skip when the server cannot be started (Xvfb not installed).
#pragma once
#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace advtest {

class VirtualScreen {
 public:
  explicit VirtualScreen(int width = 1920, int height = 1080);
  ~VirtualScreen();
  VirtualScreen(const VirtualScreen&) = delete;
  VirtualScreen& operator=(const VirtualScreen&) = delete;

  bool ok() const { return !name_.empty(); }
  // ":N", the value of DISPLAY for clients of this server.
  const std::string& name() const { return name_; }
  // Why the server is not there (empty when it is).
  const std::string& error() const { return error_; }
  int width() const { return width_; }
  int height() const { return height_; }

  // The environment a window run of advrun gets on this screen: the display, the X11 video
  // driver, software GL and no sound device (and, under AddressSanitizer, no leak check).
  std::vector<std::pair<std::string, std::string>> window_environment() const;

 private:
  void start_server();
  void start_manager();
  bool manager_ready(int timeout_ms) const;

  int width_, height_;
  pid_t server_ = -1, manager_ = -1;
  std::string name_, error_;
};

// Starts PROGRAM with ARGS and the environment of this process changed by SET (and without the
// names in UNSET); stdout and stderr go to OUTPUT (or /dev/null), stdin is /dev/null. -1 on failure.
pid_t SpawnProcess(const std::string& program, const std::vector<std::string>& args,
                   const std::vector<std::pair<std::string, std::string>>& set,
                   const std::vector<std::string>& unset, const std::string& output);

// Waits at most TIMEOUT_MS for PID to end; its exit status, 128 + the signal that ended it, or
// -1 when it is still running (it is then killed) or cannot be waited for.
int WaitProcess(pid_t pid, int timeout_ms);

}  // namespace advtest
