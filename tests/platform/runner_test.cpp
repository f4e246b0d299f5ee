// The runner as a program: options, exit codes, the missing platform library, the demo run.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/platform_run.h"
#include "support/temp_folder.h"

extern char** environ;

namespace {

const std::string kAdvrun = std::string(ADV_BINARY_DIR) + "/advrun";

// Runs PROGRAM with ARGS (no shell), its output into OUTPUT; returns the exit code.
int run(const std::string& program, const std::vector<std::string>& args, const std::string& output) {
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Runner, HelpBadOptionsAndAShortRun) {
  const advtest::TempFolder temp_out;
  const std::string out = temp_out / "out.txt";
  EXPECT_EQ(run(kAdvrun, {"--help"}, out), 0);
  EXPECT_NE(platform_test::read_text(out).find("--screenshot N:FILE"), std::string::npos);
  EXPECT_EQ(run(kAdvrun, {"--frames", "many"}, out), 2);
  EXPECT_NE(platform_test::read_text(out).find("usage: advrun"), std::string::npos);
  // A folder without a game (no version block) stops the start-up with exit code 1.
  const advtest::TempFolder temp_empty;
  const std::string empty = temp_empty.str();
  EXPECT_EQ(run(kAdvrun, {"--headless", "--frames", "3", empty}, out), 1);
}

TEST(Runner, MissingPlatformLibraryEndsWithExitCode1) {
  const advtest::TempFolder temp_folder;
  const std::string folder = temp_folder.str();
  const std::string copy = folder + "/advrun";
  std::filesystem::copy_file(kAdvrun, copy);
  const std::string out = folder + "/out.txt";
  EXPECT_EQ(run(copy, {"--headless"}, out), 1);
  const std::string text = platform_test::read_text(out);
  EXPECT_NE(text.find("dll/libkuv.so"), std::string::npos);
  EXPECT_NE(text.find("DLL NOT FOUND"), std::string::npos);
}

TEST(Runner, DemoPlaysItsScriptedInputHeadless) {
  const std::string game = std::string(ADV_BINARY_DIR) + "/games/demo/game";
  if (!std::filesystem::exists(game + "/autoplay.txt")) GTEST_SKIP() << "demo_game not built";
  const advtest::TempFolder temp_folder;
  const std::string folder = temp_folder.str();
  const std::string out = folder + "/out.txt";
  // A runtime folder of its own: the instance lock is then this run's alone, whatever else plays
  // the demo on the machine at the same time.
  const std::string runtime = folder + "/runtime";
  std::filesystem::create_directory(runtime);
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
  const char* old_runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string kept = old_runtime ? old_runtime : "";
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  EXPECT_EQ(run(kAdvrun, {"--headless", "--input", game + "/autoplay.txt", "--screenshot",
                          "60:" + folder + "/frame-60.png", game},
                out),
            0);
  if (old_runtime)
    setenv("XDG_RUNTIME_DIR", kept.c_str(), 1);
  else
    unsetenv("XDG_RUNTIME_DIR");
  EXPECT_TRUE(std::filesystem::exists(folder + "/frame-60.png"));
}

}  // namespace
