// Platform functions: task family (start, frame loop, tasks).
#pragma once
#include <cstdint>

#include "platform/api.h"

// A task callback: the step runs once a frame, the end callback once when the task ends.
// Both receive the task's data block.
typedef void (*KuvTaskProc)(void* task_data);

// The start function handed to KuvInit: creates the first task; 0 makes KuvInit fail.
typedef int (*KuvStartProc)(void);

// The parameter block: KuvDefaultCreate fills it, KuvInit takes it, KuvGetSystemParameters
// returns the one in force. The numbers in the comments are the byte offsets the block has in
// the system's 32-bit layout; config.dat stores the window words field by field.
struct KuvInitParams {
  void* instance;            // 0: instance handle (passed through)
  int32_t full_screen;       // 4: 1 full screen, 0 window
  int32_t word_8;            // 8: passed through
  const char* class_name;    // 12: CP932
  const char* title;         // 16: window title, CP932
  int32_t icon_id;           // 20
  int32_t words_24[3];       // 24..35: passed through
  int32_t frame_rate;        // 36: 60, or -1 for unlimited
  int32_t window_x;          // 40
  int32_t window_y;          // 44
  int32_t window_width;      // 48
  int32_t window_height;     // 52
  int32_t render_width;      // 56: the game screen
  int32_t render_height;     // 60
  int32_t word_64;           // 64: passed through (0x5FF)
  int32_t word_68;           // 68: passed through (0x5FF)
  int32_t word_72;           // 72
  KuvStartProc start;        // 76: start function
  int32_t word_80;           // 80
  int32_t word_84;           // 84: config.dat offset 20
  int32_t word_88;           // 88
  int32_t flags;             // 92: config.dat offset 16
  int32_t word_96;           // 96: config.dat offset 28
  int32_t word_100;          // 100: config.dat offset 24
  int32_t word_104;          // 104: config.dat offset 32
};

#define KUV_TASK_FUNCTIONS(X)                                                                   \
  /* Reads the platform options ("--" switches) of the command line; argv[0] is the program.  \
     0: go on; 1: --help was given and the usage printed; 2: bad options (usage on stderr). */  \
  X(int, KuvSetCommandLine, (int argc, const char* const* argv), (argc, argv))                  \
  /* The game folder named on the command line, else ".". */                                    \
  X(const char*, KuvGetGameFolder, (void), ())                                                  \
  /* The value of the platform option --NAME as given ("1" for a flag, and "headless" is "1"   \
     also when no display was found); 0 when it was not given. */                               \
  X(const char*, KuvGetOptionValue, (const char* name), (name))                                 \
  X(void, KuvDefaultCreate, (KuvInitParams * params), (params))                                 \
  /* Starts the backend and calls params->start; 0 on failure. */                               \
  X(int, KuvInit, (KuvInitParams * params), (params))                                           \
  /* The frame loop; returns when the platform ends (KuvEnd, quit, --frames). */                \
  X(int, KuvRun, (void), ())                                                                    \
  /* Ends every task (end callbacks run once each) and stops KuvRun after this frame. */        \
  X(void, KuvEnd, (void), ())                                                                   \
  /* 1 when the run is to end now: KuvEnd, SIGTERM, SIGINT or SIGHUP, the window closed, the    \
     input's quit or --frames reached. Code that keeps the frame thread for long (a script that \
     does not yield) asks every few thousand steps and stops at 1; on the frame thread the call \
     looks at the window's waiting events. Each 4096 calls within one frame count as one more   \
     frame toward --frames and the input's quit. While the end callbacks run, 1 means the end   \
     was asked for once more, or 4096 calls (one frame's worth) have been made there. */        \
  X(int, KuvEndRequested, (void), ())                                                           \
  X(void, KuvUninit, (void), ())                                                                \
  X(int, KuvGetSystemParameters, (KuvInitParams * params), (params))                            \
  /* 60 frames a second, or -1 for unlimited. */                                                \
  X(void, KuvFrameRateSet, (int rate), (rate))                                                  \
  /* Ends a fast-forward span of frames; the argument is passed through. */                     \
  X(void, KuvEndUpdate, (int value), (value))                                                   \
  X(void, KuvSetPow, (int value), (value))                                                      \
  /* A task with a zero-filled data block of SIZE bytes; *ok := 1 on success, else 0. Tasks    \
     run each frame by ascending level, then in creation order. RESERVED is 0. */              \
  X(KuvHandle, KuvTaskCreate,                                                                   \
    (KuvTaskProc step, KuvTaskProc end, uint32_t size, int* ok, int level, int reserved,        \
     const char* name),                                                                         \
    (step, end, size, ok, level, reserved, name))                                               \
  /* Makes TASK's data the block that KuvTaskGetTaskData(0) returns. */                         \
  X(int, KuvTaskSetTaskData, (KuvHandle task), (task))                                          \
  /* The data block of TASK; 0 gives the one set with KuvTaskSetTaskData, from any thread. */   \
  X(void*, KuvTaskGetTaskData, (KuvHandle task), (task))                                        \
  /* The running task's step becomes STEP from the next frame on. */                            \
  X(int, KuvTaskChangeNext, (KuvTaskProc step), (step))                                         \
  /* The running task's step becomes STEP, which runs at once in this frame. */                 \
  X(int, KuvTaskChangeNextImm, (KuvTaskProc step), (step))                                      \
  /* Ends TASK: its end callback runs once (after its step, when called from it). */            \
  X(int, KuvTaskFree, (KuvHandle task), (task))                                                 \
  /* Runs a live TASK's step once more, now. */                                                 \
  X(int, KuvTaskReProcess, (KuvHandle task), (task))

KUV_DECLARE(KUV_TASK_FUNCTIONS)
