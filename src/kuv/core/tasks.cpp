// KuvTaskCreate and the other task calls: a task has a step called once a frame, an end callback
// called once when it ends, and a zero-filled data block that both receive.
#include "kuv/core/tasks.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "kuv/core/handles.h"
#include "kuv/core/log.h"
#include "platform/task.h"

namespace kuv {
namespace {

struct Task {
  KuvTaskProc step = nullptr;
  KuvTaskProc first_step = nullptr;  // the step it was created with
  KuvTaskProc end = nullptr;
  void* data = nullptr;
  uint32_t size = 0;
  int level = 0;
  uint64_t order = 0;
  std::string name;
  bool started = false;   // its step has run at least once
  bool freed = false;     // KuvTaskFree: no more steps; the end callback is due
  bool running = false;   // its step is on the stack
  bool run_now = false;   // KuvTaskChangeNextImm: the new step runs at once
};

struct TaskState {
  std::mutex mutex;  // guards the table; callbacks run without it
  HandleTable<Task> tasks;
  uint64_t next_order = 0;
  KuvHandle current = 0;
  std::atomic<void*> main_data{nullptr};
  std::atomic<bool> end{false};
};

TaskState& state() {
  static TaskState instance;
  return instance;
}

Task* find(KuvHandle handle) {
  std::lock_guard<std::mutex> lock(state().mutex);
  return state().tasks.get(handle);
}

// The live tasks in running order.
std::vector<KuvHandle> running_order() {
  TaskState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  std::vector<std::pair<std::pair<int, uint64_t>, KuvHandle>> list;
  s.tasks.for_each([&](uint32_t h, const Task& t) { list.push_back({{t.level, t.order}, h}); });
  std::sort(list.begin(), list.end());
  std::vector<KuvHandle> order;
  for (const auto& entry : list) order.push_back(entry.second);
  return order;
}

// Runs the end callback (when the task ever ran) and frees the task with its data.
void finish(KuvHandle handle) {
  TaskState& s = state();
  Task* task = find(handle);
  if (!task) return;
  if (task->started && task->end) {
    const KuvHandle previous = s.current;
    s.current = handle;
    task->end(task->data);
    s.current = previous;
  }
  std::unique_ptr<Task> owned;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    owned = s.tasks.remove(handle);
  }
  if (owned) {
    void* expected = owned->data;
    s.main_data.compare_exchange_strong(expected, nullptr);
    std::free(owned->data);
  }
}

// A chain of immediate step changes longer than this is a loop.
constexpr int kMaxImmediateSteps = 64;

void run_step(KuvHandle handle, Task* task) {
  TaskState& s = state();
  task->started = true;
  task->running = true;
  s.current = handle;
  for (int i = 0; i < kMaxImmediateSteps; ++i) {
    task->run_now = false;
    if (task->step) task->step(task->data);
    if (!task->run_now || task->freed || s.end) break;
    if (i + 1 == kMaxImmediateSteps)
      log_line(0, "task " + task->name + ": too many immediate step changes in one frame");
  }
  task->running = false;
  s.current = 0;
}

}  // namespace

void tasks_run_frame() {
  TaskState& s = state();
  for (KuvHandle handle : running_order()) {
    if (s.end) break;
    Task* task = find(handle);
    if (!task || task->freed) continue;
    run_step(handle, task);
  }
  for (KuvHandle handle : running_order()) {
    Task* task = find(handle);
    if (task && task->freed) finish(handle);
  }
}

bool task_restart(KuvHandle handle) {
  TaskState& s = state();
  Task* task = find(handle);
  if (!task) return false;
  if (task->started && task->end) {
    const KuvHandle previous = s.current;
    s.current = handle;
    task->end(task->data);
    s.current = previous;
  }
  std::memset(task->data, 0, task->size ? task->size : 1);
  task->step = task->first_step;
  task->started = task->freed = task->running = task->run_now = false;
  return true;
}

void tasks_end_all() {
  for (KuvHandle handle : running_order()) finish(handle);
}

bool end_requested() { return state().end; }
void request_end() { state().end = true; }
void cancel_end() { state().end = false; }

void tasks_reset() {
  TaskState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.tasks.for_each([](uint32_t, const Task& t) { std::free(t.data); });
  s.tasks.clear();
  s.current = 0;
  s.main_data = nullptr;
  s.end = false;
}

}  // namespace kuv

extern "C" KuvHandle KuvTaskCreate(KuvTaskProc step, KuvTaskProc end, uint32_t size, int* ok,
                                   int level, int, const char* name) {
  if (ok) *ok = 0;
  auto task = std::make_unique<kuv::Task>();
  task->data = std::calloc(1, size ? size : 1);
  if (!task->data) {
    kuv::log_line(0, std::string("task ") + (name ? name : "") + ": cannot allocate its data");
    return 0;
  }
  task->step = task->first_step = step;
  task->end = end;
  task->size = size;
  task->level = level;
  task->name = name ? name : "";
  kuv::TaskState& s = kuv::state();
  KuvHandle handle = 0;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    task->order = s.next_order++;
    void* data = task->data;
    handle = s.tasks.add(std::move(task));
    if (!handle) std::free(data);
  }
  if (handle && ok) *ok = 1;
  return handle;
}

extern "C" int KuvTaskSetTaskData(KuvHandle handle) {
  kuv::Task* task = kuv::find(handle);
  if (!task) return 0;
  kuv::state().main_data = task->data;
  return 1;
}

extern "C" void* KuvTaskGetTaskData(KuvHandle handle) {
  if (handle == 0) return kuv::state().main_data.load();
  kuv::Task* task = kuv::find(handle);
  return task ? task->data : nullptr;
}

extern "C" int KuvTaskChangeNext(KuvTaskProc step) {
  kuv::Task* task = kuv::find(kuv::state().current);
  if (!task) return 0;
  task->step = step;
  return 1;
}

extern "C" int KuvTaskChangeNextImm(KuvTaskProc step) {
  kuv::Task* task = kuv::find(kuv::state().current);
  if (!task) return 0;
  task->step = step;
  task->run_now = true;
  return 1;
}

extern "C" int KuvTaskFree(KuvHandle handle) {
  kuv::Task* task = kuv::find(handle);
  if (!task || task->freed) return 0;
  task->freed = true;
  // A task freed from its own callbacks ends after them; others end at once.
  if (!task->running && kuv::state().current != handle) kuv::finish(handle);
  return 1;
}

extern "C" int KuvTaskReProcess(KuvHandle handle) {
  kuv::Task* task = kuv::find(handle);
  if (!task || task->running) return 0;
  if (task->freed) {
    kuv::finish(handle);
    return 1;
  }
  const KuvHandle previous = kuv::state().current;
  kuv::run_step(handle, task);
  kuv::state().current = previous;
  return 1;
}
