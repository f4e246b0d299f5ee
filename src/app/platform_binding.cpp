// Binds the platform functions to dll/libkuv.so: the library is opened at start-up, and each
// function is looked up the first time it is called.
#include "app/platform_binding.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/all.h"

namespace {

void* g_library = nullptr;

// Aborts instead of returning null, so the bound functions can call the result untested. It also
// aborts while no library is open, so platform_library_open must succeed before the first platform
// call.
void* platform_symbol(const char* name) {
  void* symbol = g_library ? dlsym(g_library, name) : nullptr;
  if (!symbol) {
    std::fprintf(stderr, "advrun: the platform library has no function %s\n", name);
    std::abort();
  }
  return symbol;
}

}  // namespace

namespace adv {

bool platform_library_open(const std::string& folder, std::string* error) {
  const std::string path = folder + "/dll/libkuv.so";
  // RTLD_NOW resolves the library's own undefined functions here, so a missing one makes the open
  // fail instead of a later call.
  g_library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!g_library) {
    *error = dlerror();
    return false;
  }
  return true;
}

// Functions already called keep their looked-up address, so no platform call may follow this.
void platform_library_close() {
  if (g_library) dlclose(g_library);
  g_library = nullptr;
}

}  // namespace adv

// The static pointer is filled on the first call and reused afterwards; #name makes the looked-up
// string match the function's name exactly.
#define KUV_BIND_ONE(ret, name, params, args)                                   \
  extern "C" ret name params {                                                  \
    using Function = ret(*) params;                                             \
    static const Function function = reinterpret_cast<Function>(platform_symbol(#name)); \
    return function args;                                                       \
  }
KUV_ALL_FUNCTIONS(KUV_BIND_ONE)

extern "C" void KuvDebugPrintf(int level, int category, const char* format, ...) {
  // Variable arguments cannot be forwarded as they stand, so they travel as a va_list.
  va_list ap;
  va_start(ap, format);
  KuvDebugVPrintf(level, category, format, ap);
  va_end(ap);
}

extern "C" void KuvErrorLogPrintf(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  KuvErrorLogVPrintf(format, ap);
  va_end(ap);
}
