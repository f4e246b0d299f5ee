#include "support/virtual_screen.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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

pid_t SpawnProcess(const std::string& program, const std::vector<std::string>& args,
                   const std::vector<std::pair<std::string, std::string>>& set,
                   const std::vector<std::string>& unset, const std::string& output) {
  std::vector<std::string> argv_store{program};
  argv_store.insert(argv_store.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_store) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::vector<std::string> env_store;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string key = entry.substr(0, entry.find('='));
    bool dropped = false;
    for (const auto& [name, value] : set) dropped = dropped || name == key;
    for (const std::string& name : unset) dropped = dropped || name == key;
    if (!dropped) env_store.push_back(entry);
  }
  for (const auto& [name, value] : set) env_store.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (std::string& e : env_store) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string out = output.empty() ? "/dev/null" : output;
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : -1;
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
  if (pipe(fds) != 0) {
    error_ = "pipe failed";
    return;
  }
  const std::string screen = std::to_string(width_) + "x" + std::to_string(height_) + "x24";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, fds[0]);  // before the dup: it may be number 3
  posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> args{kServer, "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp",
                                "-fp", kFontPath, "-noreset"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int spawned = posix_spawn(&server_, kServer, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (spawned != 0) {
    server_ = -1;
    error_ = "cannot start Xvfb";
  } else {
    const std::string number = read_display_number(fds[0], 10000);
    if (number.empty()) error_ = "Xvfb did not start";
    else name_ = ":" + number;
  }
  close(fds[0]);
}

void VirtualScreen::start_manager() {
  manager_ = SpawnProcess(kManager, {"-fn", "fixed"}, {{"DISPLAY", name_}}, {"WAYLAND_DISPLAY"}, "");
  if (manager_ < 0) {
    error_ = "cannot start evilwm";
    name_.clear();
  }
}

std::vector<std::pair<std::string, std::string>> VirtualScreen::window_environment() const {
  return {{"DISPLAY", name_},
          {"SDL_VIDEODRIVER", "x11"},
          {"SDL_AUDIODRIVER", "dummy"},
          {"LIBGL_ALWAYS_SOFTWARE", "1"}};
}

}  // namespace advtest
