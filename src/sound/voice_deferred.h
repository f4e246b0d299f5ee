// Deferred voice loading: in the message window's deferred-voice mode the voice of a message is
// loaded on the platform's work thread before the message is shown. One static worker object runs
// one static job at a time; the main thread sees completion through the worker's done flag.
#pragma once
#include <atomic>
#include <cstdint>

struct AdvContext;

// A job object for the work thread.
class ThreadBaseWorker {
 public:
  virtual ~ThreadBaseWorker() = default;
  virtual bool isDone() const { return done_.load(std::memory_order_acquire); }
  // Published after the result: the main thread reads the result once it sees done.
  virtual void setDone(bool value) { done_.store(value, std::memory_order_release); }
  virtual int32_t getResult() const { return result_.load(std::memory_order_relaxed); }
  virtual void setResult(int32_t value) { result_.store(value, std::memory_order_relaxed); }
  virtual void reset() {
    setDone(false);
    setResult(0);
  }
  virtual void setTarget(void* job) { target_ = job; }
  virtual void* getTarget() const { return target_; }
  virtual void run() = 0;

 private:
  std::atomic<bool> done_{false};
  std::atomic<int32_t> result_{0};
  void* target_ = nullptr;
};

// The job record of a deferred voice load.
struct AdvVoiceLoadJob {
  AdvContext* context;  // its sound state, and the skip word the loader reads
  int32_t channel;      // always 0 here
  const char* name;     // AdvDeferredVoiceName
  int32_t flags;        // voice play flags; always 0 here
  int32_t fade;         // always 0 here
  int32_t unused;       // 1
  bool foundList;       // the name had a ".mix" list
};

class VoiceLoadWorker : public ThreadBaseWorker {
 public:
  ~VoiceLoadWorker() override = default;
  void run() override;
};

// The one worker of the deferred voice loads.
extern VoiceLoadWorker AdvVoiceWorker;

// The work procedure handed to KuvAttachWorkProcess: runs WORKER's job in place.
void AdvVoiceLoadWorkerRun(void* worker);
// Loads the job's voice (or list) into the channels without starting them: 2 loaded, 0 when a
// single file fails to load.
int32_t AdvVoiceLoadRun(AdvVoiceLoadJob* job);
