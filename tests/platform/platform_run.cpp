#include "platform/platform_run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/window.h"

namespace platform_test {

std::string temp_folder() {
  std::string pattern = ::testing::TempDir() + "platform-XXXXXX";
  char* made = mkdtemp(pattern.data());
  EXPECT_NE(made, nullptr);
  return pattern;
}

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

bool run_in_window(const std::vector<std::string>& args, KuvStartProc start) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display || set_command_line(args) != 0) return false;
  KuvInitParams params;
  KuvDefaultCreate(&params);
  params.start = start;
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
