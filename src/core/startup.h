// Start-up and shut-down: from the checks of the game folder to the frame loop and back.
#pragma once
#include <cstdint>
#include <string>

#include "platform/task.h"

// What the runner provides around the engine's start-up.
struct AdvStartupHooks {
  // The first-start window: 1 when the player chose full screen, 0 for a window.
  int (*first_run_choice)(const char* product_name) = nullptr;
  // Called right after KuvInit succeeded (the runner attaches its boxes to the window).
  void (*after_init)() = nullptr;
  // The system's "/" switches of the command line, separated by spaces.
  std::string command_line;
};

// The whole run; returns the exit code: 1 when the folder checks, the identity or the
// single-instance test fail, 0 in every other case.
int AdvStartupRun(const AdvStartupHooks& hooks);

// The folder checks: 0 when the game can start from the folder, else 1 (a box has been shown).
int AdvCheckGameFolder(const std::string& executable_path, const std::string& folder);

// The command-line switches: "/MOVIESKIP", "/DIB", "/VS", "/NA", "/DX" (case-sensitive prefixes).
struct AdvSwitches {
  bool movie_skip = false;
  int32_t flags = 0;
  int32_t word_96 = 0;
};
void AdvApplySwitches(const char* command_line, AdvSwitches* switches);

// The script freshness check: saved data must belong to the current Script.src. 1 go on, 0 end
// the program (the platform is shut down by the caller).
int AdvScriptFreshnessCheck();

// The debug views that setting.ini of the game folder selects.
void AdvCreateDebugWindows();
