// The renderer's worker threads: a few helpers that share the band jobs of a frame with the frame
// thread, and run queued jobs (picture decoding) when no band job waits.
#include "kuv/render/workers.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "kuv/core/options.h"

namespace kuv::render {
namespace {

constexpr int kMaxThreads = 8;

struct Pool {
  std::mutex mutex;                  // guards everything but `next`
  std::condition_variable wake;      // helpers wait for work
  std::condition_variable finished;  // workers_for waits for its helpers
  std::vector<std::thread> helpers;
  bool stopping = false;
  std::deque<std::function<void()>> jobs;
  // The band jobs of the running workers_for.
  const std::function<void(int)>* bands = nullptr;
  int band_count = 0;
  std::atomic<int> next{0};
  int unfinished = 0;  // band jobs not yet run to the end
  int busy = 0;        // helpers inside the band loop (they still hold `bands`)
  std::mutex for_mutex;  // one workers_for at a time

  // Helpers still running at exit (a renderer never stopped) are ended, not abandoned.
  ~Pool() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      stopping = true;
      jobs.clear();
    }
    wake.notify_all();
    for (std::thread& t : helpers)
      if (t.joinable()) t.join();
  }
};

Pool& pool() {
  static Pool p;
  return p;
}

// Runs band jobs until none is left; returns how many this thread ran.
int run_bands(Pool& p, const std::function<void(int)>& job, int count) {
  int done = 0;
  for (int i; (i = p.next.fetch_add(1, std::memory_order_relaxed)) < count; ++done) job(i);
  return done;
}

bool has_bands(const Pool& p) { return p.bands && p.next.load(std::memory_order_relaxed) < p.band_count; }

void helper_loop() {
  Pool& p = pool();
  std::unique_lock<std::mutex> lock(p.mutex);
  for (;;) {
    p.wake.wait(lock, [&] { return p.stopping || has_bands(p) || !p.jobs.empty(); });
    if (p.stopping) return;
    // The band count moves outside the lock: the bands that woke this helper may be taken by now.
    if (has_bands(p)) {
      const std::function<void(int)>* job = p.bands;
      const int count = p.band_count;
      ++p.busy;
      lock.unlock();
      const int done = run_bands(p, *job, count);
      lock.lock();
      p.unfinished -= done;
      --p.busy;
      if (p.unfinished == 0 && p.busy == 0) p.finished.notify_all();
      continue;
    }
    if (p.jobs.empty()) continue;
    std::function<void()> job = std::move(p.jobs.front());
    p.jobs.pop_front();
    lock.unlock();
    job();
    lock.lock();
  }
}

}  // namespace

int workers_wanted() {
  if (options().render_threads > 0) return std::min(options().render_threads, kMaxThreads);
  return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, kMaxThreads);
}

void workers_start(int threads) {
  threads = std::clamp(threads, 1, kMaxThreads);
  Pool& p = pool();
  if (workers_count() == threads) return;
  workers_stop();
  std::lock_guard<std::mutex> lock(p.mutex);
  p.stopping = false;
  for (int i = 1; i < threads; ++i) p.helpers.emplace_back(helper_loop);
}

void workers_stop() {
  Pool& p = pool();
  {
    std::lock_guard<std::mutex> lock(p.mutex);
    p.stopping = true;
    p.jobs.clear();
  }
  p.wake.notify_all();
  for (std::thread& t : p.helpers) t.join();
  std::lock_guard<std::mutex> lock(p.mutex);
  p.helpers.clear();
  p.jobs.clear();  // posted while the helpers ended
}

int workers_count() {
  Pool& p = pool();
  std::lock_guard<std::mutex> lock(p.mutex);
  return static_cast<int>(p.helpers.size()) + 1;
}

void workers_for(int count, const std::function<void(int)>& job) {
  if (count <= 0) return;
  Pool& p = pool();
  std::lock_guard<std::mutex> one_at_a_time(p.for_mutex);
  bool shared = false;
  {
    std::lock_guard<std::mutex> lock(p.mutex);
    shared = !p.helpers.empty() && count > 1;
    if (shared) {
      p.bands = &job;
      p.band_count = count;
      p.next.store(0, std::memory_order_relaxed);
      p.unfinished = count;
    }
  }
  if (!shared) {
    for (int i = 0; i < count; ++i) job(i);
    return;
  }
  p.wake.notify_all();
  const int done = run_bands(p, job, count);
  std::unique_lock<std::mutex> lock(p.mutex);
  p.unfinished -= done;
  p.finished.wait(lock, [&] { return p.unfinished == 0 && p.busy == 0; });
  p.bands = nullptr;
}

bool workers_post(std::function<void()> job) {
  Pool& p = pool();
  {
    std::lock_guard<std::mutex> lock(p.mutex);
    if (p.helpers.empty() || p.stopping) return false;
    p.jobs.push_back(std::move(job));
  }
  p.wake.notify_one();
  return true;
}

}  // namespace kuv::render
