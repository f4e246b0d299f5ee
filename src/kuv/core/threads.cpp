// The work thread, window jobs and the render lock.
//
// The render lock is a recursive lock of our own: it records its owner and depth, so that a thread
// that leaves a lock it does not hold changes nothing (work jobs run without the lock and take it
// themselves; a loader that leaves it around a file load may run in either state), and so that a
// waiting thread can leave all its levels and take them back.
//
// Headless (virtual clock), the work thread takes the lock only in turns: the frame thread gives
// it one at the end of each frame and waits until the work thread has left the lock again, or
// lets it in while it waits for a job inside its own stretch of the frame. How far a job gets in
// a frame then depends on what it does, not on the machine, and headless runs repeat.
#include "kuv/core/threads.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "kuv/core/log.h"
#include "platform/render.h"
#include "platform/thread.h"

namespace kuv {
namespace {

struct Job {
  KuvWorkProc proc;
  void* arg;
};

struct WindowJob {
  KuvWorkProc proc;
  void* arg;
  bool done = false;
};

struct ThreadState {
  std::mutex mutex;  // guards everything below except the atomics
  std::condition_variable changed;
  // The idle work thread waits on its own: a job queued or the end. (On `changed` it would wake at
  // every release of the render lock, a switch of threads each time.)
  std::condition_variable job_ready;

  // The render lock.
  std::thread::id lock_owner;
  int lock_depth = 0;
  std::deque<std::thread::id> lock_waiters;  // in the order they asked

  // The work thread.
  std::thread worker;
  std::atomic<bool> running{false};
  std::atomic<bool> ending{false};
  std::thread::id worker_id;
  std::deque<Job> jobs;
  bool job_running = false;
  bool worker_parked = false;
  bool worker_in_window_job = false;  // the work thread waits for a window job
  uint64_t worker_grants = 0;  // times the work thread took the render lock

  // Headless turns (see above).
  bool turns = false;
  bool turn_open = false;     // a turn is given and not over
  bool turn_started = false;  // the work thread has taken the lock in it
  bool main_in_frame = false; // the frame thread is in its stretch of tasks and composition
  std::atomic<int> turn_offers{0};  // KuvRenderLockYield calls since the turn was given
  std::atomic<int> waiting{0};      // threads waiting for the lock

  // The main thread and its window jobs.
  std::thread::id main_id;
  std::deque<WindowJob*> window_jobs;
};

ThreadState& state() {
  static ThreadState* instance = new ThreadState;  // never destroyed: a parked thread may use it
  return *instance;
}

// Holds the caller in the render lock for good: the platform is ending and the job must not run
// on into memory that the end callbacks free.
[[noreturn]] void park_worker(std::unique_lock<std::mutex>& lock) {
  ThreadState& s = state();
  s.worker_parked = true;
  s.changed.notify_all();
  for (;;) s.changed.wait(lock);
}

// Headless, the work thread may take the lock in its turn, or while the frame thread waits for
// it inside its own stretch.
bool worker_may_enter() {
  ThreadState& s = state();
  return !s.turns || s.turn_open || s.main_in_frame;
}

// Takes the lock with DEPTH levels, in the order the threads asked for it, so that neither the
// frame thread nor the work thread can starve the other by taking it again at once.
void acquire(std::unique_lock<std::mutex>& lock, int depth) {
  ThreadState& s = state();
  const auto self = std::this_thread::get_id();
  const bool worker = self == s.worker_id;
  auto leave_queue = [&] {
    s.lock_waiters.erase(std::find(s.lock_waiters.begin(), s.lock_waiters.end(), self));
    s.waiting = static_cast<int>(s.lock_waiters.size());
    s.changed.notify_all();
  };
  for (;;) {
    if (s.ending && worker) park_worker(lock);
    if (worker && !worker_may_enter()) {
      s.changed.wait(lock);
      continue;
    }
    s.lock_waiters.push_back(self);
    s.waiting = static_cast<int>(s.lock_waiters.size());
    // A work thread whose chance has passed while it waited leaves the queue, so that it holds
    // nobody up.
    while ((s.lock_depth != 0 || s.lock_waiters.front() != self) && !(worker && (s.ending || !worker_may_enter())))
      s.changed.wait(lock);
    if (worker && (s.ending || !worker_may_enter())) {
      leave_queue();
      continue;
    }
    break;
  }
  s.lock_waiters.pop_front();
  s.waiting = static_cast<int>(s.lock_waiters.size());
  s.lock_owner = self;
  s.lock_depth = depth;
  if (worker) {
    ++s.worker_grants;
    if (s.turn_open) s.turn_started = true;
    s.changed.notify_all();  // the frame thread may wait for this turn
  }
}

// The lock is free again: a work thread that has had its turn ends it.
void released_by(std::thread::id thread) {
  ThreadState& s = state();
  if (thread == s.worker_id && s.turn_open && s.turn_started) s.turn_open = false;
  s.changed.notify_all();
}

void lock_enter(std::unique_lock<std::mutex>& lock) {
  ThreadState& s = state();
  if (s.lock_depth > 0 && s.lock_owner == std::this_thread::get_id()) {
    ++s.lock_depth;
    return;
  }
  acquire(lock, 1);
}

void lock_leave_locked() {
  ThreadState& s = state();
  if (s.lock_depth == 0 || s.lock_owner != std::this_thread::get_id()) return;
  if (--s.lock_depth == 0) {
    s.lock_owner = std::thread::id();
    released_by(std::this_thread::get_id());
  }
}

// Leaves every level the caller holds; returns how many.
int lock_release_all(std::unique_lock<std::mutex>&) {
  ThreadState& s = state();
  if (s.lock_depth == 0 || s.lock_owner != std::this_thread::get_id()) return 0;
  const int depth = s.lock_depth;
  s.lock_depth = 0;
  s.lock_owner = std::thread::id();
  released_by(std::this_thread::get_id());
  return depth;
}

void lock_restore(std::unique_lock<std::mutex>& lock, int depth) {
  if (depth > 0) acquire(lock, depth);
}

// Runs the window jobs queued by other threads; LOCK (held) is left while each runs.
void run_queued_window_jobs(std::unique_lock<std::mutex>& lock) {
  ThreadState& s = state();
  while (!s.window_jobs.empty()) {
    WindowJob* w = s.window_jobs.front();
    s.window_jobs.pop_front();
    lock.unlock();
    w->proc(w->arg);
    lock.lock();
    w->done = true;
    s.changed.notify_all();
  }
}

void worker_loop() {
  ThreadState& s = state();
  std::unique_lock<std::mutex> lock(s.mutex);
  for (;;) {
    s.job_ready.wait(lock, [&] { return !s.jobs.empty() || !s.running; });
    if (!s.running) break;
    Job job = s.jobs.front();
    s.jobs.pop_front();
    s.job_running = true;
    lock.unlock();
    job.proc(job.arg);
    lock.lock();
    // A job that returns still holding the render lock would stop the frames: leave it.
    lock_release_all(lock);
    s.job_running = false;
    s.changed.notify_all();
  }
}

}  // namespace

void threads_start(bool turns) {
  ThreadState& s = state();
  std::unique_lock<std::mutex> lock(s.mutex);
  s.main_id = std::this_thread::get_id();
  if (s.running) return;
  s.turns = turns;
  s.turn_open = s.turn_started = s.main_in_frame = s.worker_in_window_job = false;
  s.ending = false;
  s.worker_parked = false;
  s.job_running = false;
  s.jobs.clear();
  s.running = true;
  s.worker = std::thread(worker_loop);
  s.worker_id = s.worker.get_id();
}

void threads_stop() {
  ThreadState& s = state();
  std::unique_lock<std::mutex> lock(s.mutex);
  if (!s.running) return;
  s.ending = true;
  s.jobs.clear();
  const int held = lock_release_all(lock);
  s.changed.notify_all();
  bool warned = false;
  const auto start = std::chrono::steady_clock::now();
  while (s.job_running && !s.worker_parked) {
    // A job may be waiting for a window job of ours.
    run_queued_window_jobs(lock);
    s.changed.wait_for(lock, std::chrono::milliseconds(10));
    if (!warned && std::chrono::steady_clock::now() - start > std::chrono::seconds(5)) {
      warned = true;
      lock.unlock();
      log_line(0, "work thread: waiting for the running job to end");
      lock.lock();
    }
  }
  s.running = false;
  s.changed.notify_all();
  s.job_ready.notify_all();
  if (s.worker_parked) {
    s.worker.detach();  // it waits in the render lock for good and touches nothing
  } else {
    lock.unlock();
    s.worker.join();
    lock.lock();
  }
  s.worker_id = std::thread::id();
  s.worker_parked = false;
  s.ending = false;
  lock_restore(lock, held);
}

bool is_main_thread() {
  ThreadState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.main_id == std::this_thread::get_id();
}

void run_window_jobs() {
  std::unique_lock<std::mutex> lock(state().mutex);
  run_queued_window_jobs(lock);
}

void frame_lock_enter() {
  ThreadState& s = state();
  std::unique_lock<std::mutex> lock(s.mutex);
  lock_enter(lock);
  s.main_in_frame = true;
}

void frame_lock_leave() {
  ThreadState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.main_in_frame = false;
  lock_leave_locked();
}

bool work_pending() {
  ThreadState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.running && (s.job_running || !s.jobs.empty());
}

void give_work_thread_a_turn() {
  ThreadState& s = state();
  std::unique_lock<std::mutex> lock(s.mutex);
  const bool queued = !s.jobs.empty();
  if (!s.running || (!s.job_running && !queued) || s.lock_depth != 0 || s.worker_in_window_job) return;
  s.turn_open = true;
  s.turn_started = false;
  s.turn_offers = 0;
  s.changed.notify_all();
  auto idle = [&] { return (!s.job_running && s.jobs.empty()) || s.worker_parked || s.worker_in_window_job; };
  // A job takes the lock or ends within its turn, so that the frame it reaches does not depend on
  // how busy the machine is; the bound only keeps a job that never takes it from stopping the
  // frames for good.
  s.changed.wait_for(lock, std::chrono::seconds(2), [&] { return s.turn_started || !s.turn_open || idle(); });
  if (s.turn_started) s.changed.wait(lock, [&] { return !s.turn_open || idle(); });
  s.turn_open = false;
}

}  // namespace kuv

extern "C" void KuvRenderLockEnter(void) {
  kuv::ThreadState& s = kuv::state();
  std::unique_lock<std::mutex> lock(s.mutex);
  kuv::lock_enter(lock);
}

extern "C" void KuvRenderLockLeave(void) {
  kuv::ThreadState& s = kuv::state();
  std::lock_guard<std::mutex> lock(s.mutex);
  kuv::lock_leave_locked();
}

namespace {

// KuvRenderLockYield calls that make one headless turn of the work thread.
constexpr int kTurnOffers = 4096;

}  // namespace

extern "C" int32_t KuvRenderLockYield(void) {
  kuv::ThreadState& s = kuv::state();
  // The common answer without the mutex: nobody waits, the turn goes on.
  const bool wanted = s.waiting.load(std::memory_order_relaxed) != 0 || s.ending.load(std::memory_order_relaxed);
  if (!wanted && (!s.turns || s.turn_offers.fetch_add(1, std::memory_order_relaxed) + 1 < kTurnOffers)) return 0;
  std::unique_lock<std::mutex> lock(s.mutex);
  if (s.lock_depth == 0 || s.lock_owner != std::this_thread::get_id()) return 0;
  const int held = kuv::lock_release_all(lock);
  kuv::lock_restore(lock, held);
  return 1;
}

extern "C" int KuvAttachWorkProcess(KuvWorkProc proc, void* arg, int) {
  kuv::ThreadState& s = kuv::state();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!proc || !s.running || s.ending) return 0;
  s.jobs.push_back(kuv::Job{proc, arg});
  s.changed.notify_all();
  s.job_ready.notify_all();
  return 1;
}

extern "C" int KuvAttachProcess(KuvWorkProc proc, void* arg) {
  if (!proc) return 0;
  kuv::ThreadState& s = kuv::state();
  std::unique_lock<std::mutex> lock(s.mutex);
  const bool main_loop = s.running && s.main_id != std::thread::id();
  if (!main_loop || s.main_id == std::this_thread::get_id()) {
    lock.unlock();
    proc(arg);
    return 1;
  }
  // Another thread: the main thread runs the job; our render lock levels are left meanwhile.
  kuv::WindowJob job{proc, arg};
  s.window_jobs.push_back(&job);
  const bool worker = s.worker_id == std::this_thread::get_id();
  if (worker) s.worker_in_window_job = true;
  const int held = kuv::lock_release_all(lock);
  s.changed.wait(lock, [&] { return job.done; });
  if (worker) s.worker_in_window_job = false;
  kuv::lock_restore(lock, held);
  return 1;
}

extern "C" int KuvIsWorkThreadId(void) {
  kuv::ThreadState& s = kuv::state();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.running && s.worker_id == std::this_thread::get_id() ? 1 : 0;
}
