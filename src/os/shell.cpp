// Opening web addresses with the desktop's opener, by argument vector.
#include "os/shell.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <string>
#include <thread>

#include "os/config.h"
#include "os/text.h"

// Checks an address and hands it to a separate opener process. open_web_address calls
// detail::start_web_opener, which applies is_web_address, converts the text to UTF-8 and spawns
// the program; a detached thread then waits for the process so that it does not remain a zombie.
extern char** environ;

namespace adv::os {
namespace {

// Only text is folded, so prefix must be given in lower case.
bool starts_with_ignore_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

bool is_web_address(std::string_view address) {
  size_t scheme = 0;
  if (starts_with_ignore_case(address, "http://")) scheme = 7;
  else if (starts_with_ignore_case(address, "https://")) scheme = 8;
  else return false;
  if (address.size() == scheme) return false;
  // The cast matters where char is signed: CP932 bytes from 0x80 up would otherwise be negative
  // and count as control characters.
  for (char c : address)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  return true;
}

namespace detail {

int start_web_opener(const char* address) {
  if (!address || !is_web_address(address)) {
    log_line(0, std::string("not a web address, not opened: ") + (address ? address : ""));
    return -1;
  }
  const std::string opener = config().web_opener.empty() ? "xdg-open" : config().web_opener;
  const std::string argument = cp932_to_utf8(address);
  char* argv[] = {const_cast<char*>(opener.c_str()), const_cast<char*>(argument.c_str()), nullptr};
  pid_t pid = -1;
  // posix_spawnp searches PATH for a bare name and returns the error number itself instead of
  // setting errno.
  const int error = posix_spawnp(&pid, opener.c_str(), nullptr, nullptr, argv, environ);
  if (error != 0) {
    log_line(0, "cannot start " + opener + ": " + std::strerror(error));
    return -1;
  }
  return pid;
}

}  // namespace detail

bool open_web_address(const char* address) {
  const int pid = detail::start_web_opener(address);
  if (pid < 0) return false;
  // The opener runs on by itself; a waiting thread reaps it.
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
  return true;
}

}  // namespace adv::os
