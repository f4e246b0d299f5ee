// Runs the platform in this process, headless, with the given options.
#pragma once
#include <string>
#include <vector>

#include "platform/task.h"

namespace platform_test {

// Writes TEXT to PATH.
void write_text(const std::string& path, const std::string& text);
// The whole content of PATH ("" when it cannot be read).
std::string read_text(const std::string& path);

// A start function that makes one task running STEP every frame.
template <void (*Step)(void*)>
int start_task() {
  int ok = 0;
  KuvTaskCreate(Step, nullptr, 4, &ok, 1, 0, "test");
  return ok;
}

// KuvSetCommandLine with "advrun" in front of ARGS.
int set_command_line(const std::vector<std::string>& args);
// Reads the options, starts the platform headless with START, runs the frame loop and shuts
// down. Returns KuvInit's result.
int run_headless(const std::vector<std::string>& args, KuvStartProc start);
// The same in a window on a virtual X screen of its own: false (and nothing run) when no such
// screen can be started here or no window opens.
bool run_in_window(const std::vector<std::string>& args, KuvStartProc start);

}  // namespace platform_test
