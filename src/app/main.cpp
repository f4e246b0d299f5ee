// advrun: the runner (placeholder until the platform core lands).
#include <cstdio>
#include <string>

#include "app/platform_binding.h"

int main() {
  std::string error;
  if (!adv::platform_library_open(".", &error)) {
    std::fprintf(stderr, "advrun: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
