// Reading and resetting the platform options (options.cpp).
#pragma once

namespace kuv {

// Fills options() from a command line (argv[0] is the program). 0 go on, 1 help shown, 2 bad.
int parse_command_line(int argc, const char* const* argv);
// Back to the defaults.
void options_reset();

}  // namespace kuv
