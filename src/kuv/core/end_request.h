// Asking the run to end from outside the frame loop: SIGTERM, SIGINT and SIGHUP end it as closing
// the window does, and KuvEndRequested lets code that keeps the frame thread (a script that does
// not yield) see that the run is to end.
#pragma once

namespace kuv {

// Between KuvInit and KuvUninit the three signals ask for the end (the end callbacks still run
// and the system files are written). A signal during the end callbacks ends a script that keeps
// them; the third signal ends the process at once, as without the platform.
void end_signals_install();
void end_signals_restore();
// A new run begins on the running platform: the signals received and the calls of
// KuvEndRequested counted so far are forgotten; the handlers stay installed.
void end_signals_new_run();

// The end callbacks are about to run: from now on KuvEndRequested answers for them (see
// platform/task.h).
void end_callbacks_begin();

}  // namespace kuv
