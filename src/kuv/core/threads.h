// The platform's threads: the main (frame) thread, the one work thread, the window jobs that
// other threads hand to the main thread, and the recursive render lock (KuvRenderLockEnter/Leave).
#pragma once

namespace kuv {

// Called on the main thread by KuvInit: records it and starts the work thread.
void threads_start();
// Ends the work thread: queued jobs are dropped, the running job is waited for (a job that
// enters the render lock while the platform ends is parked there for good). The main thread's
// render lock is left while it waits. Safe to call when nothing runs.
void threads_stop();
bool is_main_thread();
// Runs the window jobs queued by other threads (main thread).
void run_window_jobs();

// Headless frames follow each other without pause: while a work job runs, the frame thread waits
// (at most a few ms) until the job has had the render lock once, so a job makes progress every
// frame as it would between the frames of a window.
void give_work_thread_a_turn();

}  // namespace kuv
