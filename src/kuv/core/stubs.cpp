// Stand-ins for every platform function that the library does not implement yet.
// They are weak: a real definition anywhere in the library replaces its stand-in.
// Each logs "not implemented: NAME" once at level 0 and returns its failure value.
#include <mutex>
#include <set>
#include <string>

#include "platform/all.h"

namespace {

void log_not_implemented(const char* name) {
  static std::mutex mutex;
  static std::set<std::string> seen;
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (!seen.insert(name).second) return;
  }
  KuvDebugPrintf(KUV_LOG_ERROR, 0, "not implemented: %s", name);
}

}  // namespace

#pragma GCC diagnostic ignored "-Wunused-parameter"
#define KUV_STUB_ONE(ret, name, params, args)          \
  extern "C" __attribute__((weak)) ret name params {   \
    log_not_implemented(#name);                        \
    return static_cast<ret>(0);                        \
  }
KUV_ALL_FUNCTIONS(KUV_STUB_ONE)
