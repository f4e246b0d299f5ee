// Platform functions: window family.
#pragma once
#include <cstdint>

#include "platform/api.h"

// A rectangle in screen pixels.
struct KuvWindowRect {
  int32_t left, top, right, bottom;
};

#define KUV_WINDOW_FUNCTIONS(X)                                                                \
  /* 1 while the game window has the focus (headless: always 1). */                            \
  X(int, IsActive, (void), ())                                                                 \
  /* The window title, CP932. */                                                               \
  X(void, KuvWindowSetTitle, (const char* title), (title))                                     \
  /* MODE 0 window, 1 full screen; 1 on success. */                                            \
  X(int, KuvWindowChangeMode, (int mode), (mode))                                              \
  /* The mode in force: 0 window, 1 full screen. */                                            \
  X(int, KuvCheckWindowMode, (void), ())                                                       \
  /* With 1, KuvWindowChangeMode and the window-mode key change nothing. */                    \
  X(void, KuvDisableChangeWindowMode, (int disable), (disable))                                \
  /* Allows (1) or refuses (0) the player's window-mode key. */                                \
  X(void, KuvWindowChangeEnable, (int enable), (enable))                                       \
  X(int, KuvWindowChangeEnableIs, (void), ())                                                  \
  /* KuvtimeGetTime of the last change of window mode (0: none yet). */                         \
  X(int, KuvGetChangeWindowModeTime, (void), ())                                               \
  /* The window's top-left corner on the desktop. */                                           \
  X(void, KuvWindowGetPos, (int* x, int* y), (x, y))                                           \
  /* The window's client size. */                                                              \
  X(void, KuvGetWindowSize, (int* width, int* height), (width, height))                        \
  /* The position that centres a window of WIDTH x HEIGHT on the desktop. */                   \
  X(void, KuvWindowGetPosCenter, (int width, int height, int* x, int* y), (width, height, x, y)) \
  /* Resizes the window's client area. */                                                      \
  X(void, KuvChangeWindowSize, (int width, int height), (width, height))                       \
  /* Aspect modes 0..3 of the full-screen picture; passed through and reported back. */       \
  X(void, KuvChangeAspectMode, (int mode), (mode))                                             \
  X(int, KuvCheckAspectMode, (void), ())                                                       \
  /* The desktop (the work area of the primary display); headless 1920 x 1080. */             \
  X(int, KuvGetDesktopRect, (KuvWindowRect * rect), (rect))                                    \
  /* ENABLE 1: the desktop is reported as WIDTH x HEIGHT from now on; 0: the real one. */       \
  X(void, KuvSetDesktopRect, (int enable, int width, int height), (enable, width, height))     \
  /* Native handles (opaque here; 0 headless). */                                              \
  X(void*, KuvGetWindowHandle, (void), ())                                                     \
  X(void*, KuvGetInstanceHandle, (void), ())                                                   \
  /* The platform's core record (its 3D values are 0 here). */                                 \
  X(const void*, KuvGetCore, (void), ())

KUV_DECLARE(KUV_WINDOW_FUNCTIONS)
