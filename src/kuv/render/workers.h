// The renderer's worker threads. They start with the renderer and draw the bands of a frame
// beside the frame thread; between frames they decode pictures ahead of their loads.
#pragma once
#include <functional>

namespace kuv::render {

// The thread count the renderer uses: N from --render-threads, else the processor count, at most 8.
int workers_wanted();
// Starts THREADS - 1 helper threads (the caller counts as one; 1 starts none). A pool of another
// size is stopped first.
void workers_start(int threads);
// Waits for the running jobs, drops the queued ones and joins the helpers.
void workers_stop();
// The threads that draw a frame, the caller included.
int workers_count();
// Runs job(0) .. job(count - 1), each once, on the helpers and the calling thread; returns when
// all have run. The calling thread takes its share, so this also ends when every helper is busy.
void workers_for(int count, const std::function<void(int)>& job);
// Queues JOB for a helper (jobs of workers_for go first); false, and nothing queued, without helpers.
bool workers_post(std::function<void()> job);

}  // namespace kuv::render
