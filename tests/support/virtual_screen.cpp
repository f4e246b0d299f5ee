#include "support/virtual_screen.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

extern char** environ;

namespace advtest {
namespace {

const char kServer[] = "/usr/bin/Xvfb";
const char kManager[] = "/usr/bin/evilwm";
const char kFontPath[] = "/usr/share/fonts/X11/misc";

// The digits the server writes on FD once it accepts clients, within TIMEOUT_MS.
std::string read_display_number(int fd, int timeout_ms) {
  std::string digits;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < until) {
    pollfd p{fd, POLLIN, 0};
    const int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count());
    if (poll(&p, 1, left > 0 ? left : 0) <= 0) break;
    char c = 0;
    if (read(fd, &c, 1) != 1) break;
    if (c == '\n') return digits;
    digits += c;
  }
  return {};
}

void stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  if (WaitProcess(pid, 3000) == -1) waitpid(pid, nullptr, 0);
}

}  // namespace

namespace {

// Forks and runs PROGRAM; in the child, stdin is /dev/null, stdout and stderr go to OUTPUT, and
// KEEP_FD (when not -1) becomes descriptor 3. The child is killed when the test process dies, so
// that a crashed test leaves no server or game running.
pid_t fork_exec(const std::string& program, std::vector<std::string> args, std::vector<std::string> env,
                const std::string& output, int keep_fd) {
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid != 0) return pid;
  // The child: only calls that are safe between fork and exec.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(127);
  const int in = open("/dev/null", O_RDONLY);
  const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || out < 0) _exit(127);
  dup2(in, 0);
  dup2(out, 1);
  dup2(out, 2);
  if (keep_fd == 3) fcntl(3, F_SETFD, 0);
  else if (keep_fd >= 0) dup2(keep_fd, 3);
  execve(program.c_str(), argv.data(), envp.data());
  _exit(127);
}

}  // namespace

pid_t SpawnProcess(const std::string& program, const std::vector<std::string>& args,
                   const std::vector<std::pair<std::string, std::string>>& set,
                   const std::vector<std::string>& unset, const std::string& output) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string key = entry.substr(0, entry.find('='));
    bool dropped = false;
    for (const auto& [name, value] : set) dropped = dropped || name == key;
    for (const std::string& name : unset) dropped = dropped || name == key;
    if (!dropped) env.push_back(entry);
  }
  for (const auto& [name, value] : set) env.push_back(name + "=" + value);
  return fork_exec(program, args, env, output.empty() ? "/dev/null" : output, -1);
}

int WaitProcess(pid_t pid, int timeout_ms) {
  if (pid <= 0) return -1;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
      return -1;
    }
    if (done < 0) return -1;
    if (std::chrono::steady_clock::now() >= until) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

VirtualScreen::VirtualScreen(int width, int height) : width_(width), height_(height) {
  if (access(kServer, X_OK) != 0 || access(kManager, X_OK) != 0) {
    error_ = std::string("no virtual X server here (") + kServer + ", " + kManager + ")";
    return;
  }
  start_server();
  if (ok()) start_manager();
}

VirtualScreen::~VirtualScreen() {
  stop(manager_);
  stop(server_);
}

// The server picks a free display number itself (-displayfd) and says it once it is ready.
void VirtualScreen::start_server() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    error_ = "pipe failed";
    return;
  }
  const std::string screen = std::to_string(width_) + "x" + std::to_string(height_) + "x24";
  server_ = fork_exec(kServer, {"-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp", "-fp", kFontPath, "-noreset"},
                      {}, "/dev/null", fds[1]);
  close(fds[1]);
  if (server_ < 0) {
    error_ = "cannot start Xvfb";
  } else {
    const std::string number = read_display_number(fds[0], 10000);
    if (number.empty()) error_ = "Xvfb did not start";
    else name_ = ":" + number;
  }
  close(fds[0]);
}

// The manager is awaited: a window that opens before it has taken the screen is handled as on a
// screen without one (and then taken over), which is not what a player's desktop does.
void VirtualScreen::start_manager() {
  manager_ = SpawnProcess(kManager, {"-fn", "fixed"}, {{"DISPLAY", name_}}, {"WAYLAND_DISPLAY"}, "");
  if (manager_ < 0 || !manager_ready(10000)) {
    error_ = "cannot start evilwm";
    name_.clear();
  }
}

bool VirtualScreen::manager_ready(int timeout_ms) const {
  Display* d = XOpenDisplay(name_.c_str());
  if (!d) return false;
  const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
  bool ready = false;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!ready && std::chrono::steady_clock::now() < until) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data);
    ready = data && count == 1;
    if (data) XFree(data);
    if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  XCloseDisplay(d);
  return ready;
}

std::vector<std::pair<std::string, std::string>> VirtualScreen::window_environment() const {
  std::vector<std::pair<std::string, std::string>> env{
      {"DISPLAY", name_}, {"SDL_VIDEODRIVER", "x11"}, {"SDL_AUDIODRIVER", "dummy"}, {"LIBGL_ALWAYS_SOFTWARE", "1"}};
#if defined(__SANITIZE_ADDRESS__)
  // The display, GL and D-Bus libraries keep allocations to the end of a window run (some in
  // modules unloaded by then, which no suppression can name): leaks are looked for in headless
  // runs only; every other check stays on.
  const char* asan = std::getenv("ASAN_OPTIONS");
  env.emplace_back("ASAN_OPTIONS", std::string(asan ? asan : "") + ":detect_leaks=0");
#endif
  return env;
}

}  // namespace advtest
