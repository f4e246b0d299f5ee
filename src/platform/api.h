// How the platform functions are declared.
//
// Each family header lists its functions once, as an X-macro:
//   #define KUV_FAMILY_FUNCTIONS(X) X(return type, name, (parameters), (argument names))
// From that one list come the declarations the engine sees (KUV_DECLARE), the weak
// "not implemented" stand-ins of the platform library, and the runner's bindings that
// look each function up in dll/libkuv.so on first use.
#pragma once
#include <cstdint>

#define KUV_DECLARE_ONE(ret, name, params, args) extern "C" ret name params;
#define KUV_DECLARE(list) list(KUV_DECLARE_ONE)

// Every handle is 32-bit and nonzero; 0 means failure (or "none").
typedef uint32_t KuvHandle;
