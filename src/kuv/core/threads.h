// The platform's threads: the main (frame) thread, the one work thread, the window jobs that
// other threads hand to the main thread, and the recursive render lock (KuvRenderLockEnter/Leave).
#pragma once

namespace kuv {

// Called on the main thread by KuvInit: records it and starts the work thread. With TURNS
// (headless, virtual clock) the work thread takes the render lock only in the turns below.
void threads_start(bool turns = false);
// Ends the work thread: queued jobs are dropped, the running job is waited for (a job that
// enters the render lock while the platform ends is parked there for good). The main thread's
// render lock is left while it waits. Safe to call when nothing runs.
void threads_stop();
bool is_main_thread();
// Runs the window jobs queued by other threads (main thread).
void run_window_jobs();

// The frame thread's stretch of the frame under the render lock (task steps and composition).
void frame_lock_enter();
void frame_lock_leave();

// Headless frames follow each other without pause: while a work job runs, the frame thread gives
// it a turn at the end of each frame and waits until the job has left the render lock again
// (KuvRenderLockYield ends a turn after a fixed number of calls), so a job gets as far in a frame
// in every run. A job that does not take the lock within 2 s is not waited for.
void give_work_thread_a_turn();
// True while a work job runs or waits to run.
bool work_pending();

}  // namespace kuv
