// Running the platform from a harness (fuzz targets, tests) that keeps one running platform for
// many short headless runs instead of a KuvInit and a KuvUninit for each: frames on demand, a
// fresh start of the rooms and of one task between runs, and frames that nothing reads left
// uncomposed.
#pragma once
#include <cstdint>

#include "platform/task.h"

namespace kuv {

// Runs up to COUNT frames of the frame loop, as KuvRun runs them, fewer when an end is asked
// for; the tasks stay. Gives the number of frames run.
int64_t run_frames(int64_t count);

// Begins a new run on the running platform: the work thread finishes its job and stops, TASK's
// end callback runs (when its step ever ran), every room is stopped and started again as KuvInit
// starts it (files, sprites and screen, fonts, sound, movies, text fields, input, the clock at
// frame 0, the random seed, the window state), an end asked for is forgotten, TASK's data is
// zero-filled and its first step runs at the next frame, and the work thread starts again.
// False when TASK is not a live task.
bool restart_run(KuvHandle task);

// Headless frames are composed only when a screenshot of the frame is due (true: every frame,
// the default). A harness that reads no frame turns it off and composes where it wants with
// compose_now.
void set_compose_every_frame(bool on);
void compose_now();

}  // namespace kuv
