// Opening a web address in the user's browser: the configured opener (xdg-open) is started with
// the address as its one argument, never through a shell. Only http:// and https:// addresses
// without control characters are opened; anything else is refused with a log line.
#pragma once
#include <string_view>

namespace adv::os {

bool is_web_address(std::string_view address);
// True when the opener was started (it runs on by itself).
bool open_web_address(const char* address);

}  // namespace adv::os

namespace adv::os::detail {
// Starts the opener and returns its process id (the caller waits for it), or -1.
int start_web_opener(const char* address);
}  // namespace adv::os::detail
