// The work thread, window jobs and the render lock.
//
// The render lock is a recursive lock of our own: it records its owner and depth, so that a thread
// that leaves a lock it does not hold changes nothing (work jobs run without the lock and take it
// themselves; a loader that leaves it around a file load may run in either state), and so that a
// waiting thread can leave all its levels and take them back.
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
  uint64_t worker_grants = 0;  // times the work thread took the render lock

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

// Takes the lock with DEPTH levels, in the order the threads asked for it, so that neither the
// frame thread nor the work thread can starve the other by taking it again at once.
void acquire(std::unique_lock<std::mutex>& lock, int depth) {
  ThreadState& s = state();
  const auto self = std::this_thread::get_id();
  if (s.ending && self == s.worker_id) park_worker(lock);
  s.lock_waiters.push_back(self);
  while (s.lock_depth != 0 || s.lock_waiters.front() != self) {
    s.changed.wait(lock);
    if (s.ending && self == s.worker_id) {
      s.lock_waiters.erase(std::find(s.lock_waiters.begin(), s.lock_waiters.end(), self));
      s.changed.notify_all();
      park_worker(lock);
    }
  }
  s.lock_waiters.pop_front();
  s.lock_owner = self;
  s.lock_depth = depth;
  if (self == s.worker_id) {
    ++s.worker_grants;
    s.changed.notify_all();  // the frame thread may wait for this turn
  }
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
    s.changed.notify_all();
  }
}

// Leaves every level the caller holds; returns how many.
int lock_release_all(std::unique_lock<std::mutex>&) {
  ThreadState& s = state();
  if (s.lock_depth == 0 || s.lock_owner != std::this_thread::get_id()) return 0;
  const int depth = s.lock_depth;
  s.lock_depth = 0;
  s.lock_owner = std::thread::id();
  s.changed.notify_all();
  return depth;
}

void lock_restore(std::unique_lock<std::mutex>& lock, int depth) {
  if (depth > 0) acquire(lock, depth);
}

void worker_loop() {
  ThreadState& s = state();
  std::unique_lock<std::mutex> lock(s.mutex);
  for (;;) {
    s.changed.wait(lock, [&] { return !s.jobs.empty() || !s.running; });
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

void threads_start() {
  ThreadState& s = state();
  std::unique_lock<std::mutex> lock(s.mutex);
  s.main_id = std::this_thread::get_id();
  if (s.running) return;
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
    while (!s.window_jobs.empty()) {
      WindowJob* w = s.window_jobs.front();
      s.window_jobs.pop_front();
      lock.unlock();
      w->proc(w->arg);
      lock.lock();
      w->done = true;
      s.changed.notify_all();
    }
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
  ThreadState& s = state();
  std::unique_lock<std::mutex> lock(s.mutex);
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

void give_work_thread_a_turn() {
  ThreadState& s = state();
  std::unique_lock<std::mutex> lock(s.mutex);
  const bool queued = !s.jobs.empty();
  if (!s.running || (!s.job_running && !queued) || s.lock_depth != 0) return;
  const uint64_t grants = s.worker_grants;
  // Long enough for a loaded machine to schedule the job, so that headless runs stay repeatable.
  s.changed.wait_for(lock, std::chrono::milliseconds(100), [&] {
    return s.worker_grants != grants || (!s.job_running && s.jobs.empty()) || s.worker_parked;
  });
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

extern "C" int KuvAttachWorkProcess(KuvWorkProc proc, void* arg, int) {
  kuv::ThreadState& s = kuv::state();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!proc || !s.running || s.ending) return 0;
  s.jobs.push_back(kuv::Job{proc, arg});
  s.changed.notify_all();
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
  const int held = kuv::lock_release_all(lock);
  s.changed.wait(lock, [&] { return job.done; });
  kuv::lock_restore(lock, held);
  return 1;
}

extern "C" int KuvIsWorkThreadId(void) {
  kuv::ThreadState& s = kuv::state();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.running && s.worker_id == std::this_thread::get_id() ? 1 : 0;
}
