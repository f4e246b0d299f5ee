// The steps of the runner around the platform library.
#pragma once
#include <string>

namespace adv {

// The folder of the running executable (from /proc/self/exe), without a trailing "/".
std::string executable_folder();
// Whether the command line or the environment asks for a headless run (before the platform
// library has read the options).
bool headless_requested(int argc, char** argv);
// Hands the platform options the OS layer needs to it, and its log lines to the platform log.
void configure_os_layer();
// Tells the OS layer which window owns its message boxes (after KuvInit).
void attach_os_layer_window();
// The system's "/" switches of the command line, joined by spaces: every argument that is
// neither a platform option, nor an option's value, nor the game folder.
std::string system_switches(int argc, char** argv);

}  // namespace adv
