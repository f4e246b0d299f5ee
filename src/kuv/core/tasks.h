// The tasks the frame loop runs (tasks.cpp).
#pragma once

#include "platform/task.h"

namespace kuv {

// Runs each live task's step once, by ascending level then creation order; stops early once
// the platform is ending. Then ends the tasks freed during the frame.
void tasks_run_frame();
// Ends every task: the end callbacks of tasks whose step has run, once each, then frees them all.
void tasks_end_all();
// True when KuvEnd was asked for (or the run was told to quit).
bool end_requested();
void request_end();
void cancel_end();
// Runs TASK's end callback (when its step ever ran), zero-fills its data and makes the step it
// was created with its next step, as if it had just been created. False for a task that is gone.
bool task_restart(KuvHandle task);
// Forgets every task and the end request.
void tasks_reset();

}  // namespace kuv
