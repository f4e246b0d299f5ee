// A stream of script commands with any arguments (fuzz/command_stream.h), called straight into
// their handlers on a running engine with a scene to act on (the message window, pictures on
// layers 0 to 3, music), a few frames after each call; then frames until nothing new runs, and
// the screen composed once. Combinations of commands are what this target explores: every
// command alone with edge values is the sweep's (tests/sweep).
#include "command_stream.h"
#include "engine_harness.h"
#include "kuv/core/harness.h"
#include "platform/render.h"
#include "sweep/command_driver.h"

namespace {

constexpr int kMaxCalls = 256;
constexpr int kMaxFramesAtEnd = 30;
constexpr int kQuietFrames = 3;

// Calls are made between frames, holding the render lock as the frame thread does.
void Call(AdvContext* c, const fuzz::StreamCall& call) {
  KuvRenderLockEnter();
  sweep::CallCommand(c, call.command->code, call.args);
  KuvRenderLockLeave();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EngineHarness& harness = fuzz::EngineHarness::Get();
  if (!harness.ok()) return 0;
  static const bool written = (sweep::WriteGame(harness.game()), true);
  (void)written;
  kuv::run_frames(1);  // the engine loads the game
  AdvContext* c = harness.ctx();
  if (!c) {
    harness.FinishRun();
    return 0;
  }
  KuvRenderLockEnter();
  sweep::SetUpScene(c);
  KuvRenderLockLeave();
  fuzz::Input in(data, size);
  fuzz::StreamCall call;
  for (int n = 0; n < kMaxCalls && fuzz::NextCall(in, &call); ++n) {
    if (sweep::CommandSkipped(*call.command)) continue;
    Call(c, call);
    if (kuv::run_frames(call.frames_after) < call.frames_after) break;  // the engine asked to end
  }
  harness.RunUntilQuiet({}, kMaxFramesAtEnd, kQuietFrames);
  kuv::compose_now();
  harness.FinishRun();
  return 0;
}
