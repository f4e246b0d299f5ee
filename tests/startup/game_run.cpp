/*
 * Builds a throwaway game folder and runs advrun on it as a child process. The constructor lays
 * out the folders and writes the data file, version.ini and script that the spec asks for. Start
 * puts together arguments and environment and spawns the child with its output sent to a file;
 * WaitFor then reaps it and turns its end into an exit code. Run chains the two and keeps the
 * text, so output() and terminal() describe the latest Run and are not touched by a bare Start.
 */
#include "startup/game_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "advasm/source.h"
#include "startup/file_io.h"

extern char** environ;

namespace startup_test {
namespace {

const std::string kAdvrun = std::string(ADV_BINARY_DIR) + "/advrun";

}  // namespace

// The save folder is not created here; a test that needs files in it before the first start has to
// make it.
GameRun::GameRun(const GameSpec& spec, const std::string& folder_name) {
  root_ = root_folder_.str();
  game_ = root_ + "/" + folder_name;
  home_ = root_ + "/home";
  std::filesystem::create_directories(game_ + "/data");
  std::filesystem::create_directories(home_ + "/run");
  std::filesystem::create_directories(home_ + "/config");
  std::filesystem::create_directories(home_ + "/data");
  WriteFile(game_ + "/data/archive.dat", std::string("data\r\n"));
  if (spec.version_ini) WriteVersionIni(spec);
  if (spec.script) WriteScript(spec.stamp);
}

// An empty company, product or original name leaves its line out altogether, whereas Comments is
// written even when empty.
void GameRun::WriteVersionIni(const GameSpec& spec) const {
  std::string ini = "[StringFileInfo]\r\n";
  if (!spec.company.empty()) ini += "CompanyName=" + spec.company + "\r\n";
  if (!spec.product.empty()) ini += "ProductName=" + spec.product + "\r\n";
  if (!spec.original.empty()) ini += "OriginalFilename=" + spec.original + "\r\n";
  ini += "Comments=" + spec.comments + "\r\n";
  WriteFile(game_ + "/version.ini", ini);
}

void GameRun::WriteScript(unsigned stamp) const {
  const std::string source = ".stamp " + std::to_string(stamp) +
                             "\n.entry start\nstart: call wait, r1, 100, 1\n jmp start\n";
  advasm::AssembleSource(source, "game.asm").write(game_);
}

std::vector<std::string> GameRun::Arguments(const std::vector<std::string>& extra, int frames,
                                            bool folder_first) const {
  // The whole log goes to a file (the terminal shows only errors); a test's own --log comes later
  // and wins.
  std::vector<std::string> args{kAdvrun, "--headless", "--frames", std::to_string(frames), "--log", root_ + "/log.txt"};
  if (folder_first) args.push_back(game_);
  args.insert(args.end(), extra.begin(), extra.end());
  if (!folder_first) args.push_back(game_);
  return args;
}

pid_t GameRun::Start(const std::vector<std::string>& extra, int frames, const std::string& output_file,
                     bool folder_first) {
  const std::vector<std::string> args = Arguments(extra, frames, folder_first);
  // argv holds pointers into the strings of args, so args must stay unchanged and alive until
  // posix_spawn has returned. The closing null marks the end of the list; env below follows the
  // same rule.
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // The child's own runtime, config and data folders: the lock and the installer INI of a test
  // never meet the user's.
  std::vector<std::string> env_text{"XDG_RUNTIME_DIR=" + home_ + "/run",
                                    "XDG_CONFIG_HOME=" + home_ + "/config",
                                    "XDG_DATA_HOME=" + home_ + "/data", "HOME=" + home_};
  // Inherited XDG_ and HOME entries are dropped because the list already has its own, and a second
  // entry of the same name would make the result ambiguous. The display variables go as well, so
  // the child gets no display address from the caller.
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (entry.rfind("XDG_", 0) == 0 || entry.rfind("HOME=", 0) == 0 ||
        entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("WAYLAND_DISPLAY=", 0) == 0)
      continue;
    env_text.push_back(entry);
  }
  std::vector<char*> env;
  for (const std::string& e : env_text) env.push_back(const_cast<char*>(e.c_str()));
  env.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Has to come after the open: file actions run in order, and stderr must copy the stdout that
  // already points at the output file.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  // posix_spawn reports failure through its return value, not errno. A failed start becomes -1,
  // which WaitFor passes on without waiting.
  const int spawned = posix_spawn(&pid, kAdvrun.c_str(), &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : -1;
}

int GameRun::Run(const std::vector<std::string>& extra, int frames, bool folder_first) {
  const std::string file = root_ + "/output.txt";
  // The log of an earlier Run would otherwise be read again if this one wrote none.
  std::filesystem::remove(root_ + "/log.txt");
  const int code = WaitFor(Start(extra, frames, file, folder_first));
  terminal_ = ReadFile(file);
  output_ = terminal_ + ReadFile(root_ + "/log.txt");
  return code;
}

// Reaps the child, so call it once per pid. A child ended by a signal gives -1, the same as one
// that never started.
int WaitFor(pid_t pid) {
  if (pid < 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Looks up to 3000 times, 10 ms apart, so it gives up after about 30 seconds.
bool AppearsSoon(const std::string& path) {
  for (int i = 0; i < 3000; ++i) {
    if (std::filesystem::exists(path)) return true;
    usleep(10000);
  }
  return false;
}

}  // namespace startup_test
