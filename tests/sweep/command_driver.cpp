/*
 * Boots the engine headless around a tiny script and lets a caller's function fire command
 * handlers at it frame by frame. The constructor writes the game folder; Run resets the platform
 * options, publishes the step through g_step and hands the platform a start function that creates
 * the engine task and the SweepStep task. Once the script is loaded, SweepStep counts the frame
 * and calls the step, which can use SetUpScene and CallCommand on the live context. g_step and
 * g_frames are file-wide, so two runs must not overlap.
 */
#include "sweep/command_driver.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "advasm/program.h"
#include "core/main_task.h"
#include "core/task_data.h"
#include "kuv/core/options.h"
#include "platform/file.h"
#include "platform/task.h"
#include "save/save_folder.h"
#include "script/dispatch.h"
#include "script/value_stack.h"
#include "support/engine_run.h"
#include "support/graphics_files.h"
#include "support/wav_files.h"

namespace sweep {
namespace {

constexpr int kScreenWidth = 320, kScreenHeight = 240;

// The step of the running CommandRun.
const std::function<bool(AdvContext*)>* g_step = nullptr;
int g_frames = 0;

// Frames before the context exists or the script is loaded are neither counted nor passed on. The
// frame in which the step returns false is counted too.
void SweepStep(void*) {
  AdvContext* context = AdvContextGet();
  if (!g_step || !context || !context->vm.loaded) return;
  ++g_frames;
  if (!(*g_step)(context)) KuvEnd();
}

// The engine's task, and before it (a lower level runs first) the task that makes the calls.
int StartEngineAndCaller() {
  if (!AdvMainTaskStart()) return 0;
  int ok = 0;
  KuvTaskCreate(SweepStep, nullptr, 0, &ok, 0, 0, "sweep");
  return ok;
}

// A script that waits a frame, again and again, and ends any scene or history skip a call
// started (a skip runs the script without yielding until something stops it); label 1 is the
// loop, File.dat record 1 "SWEEP".
advasm::Program WaitingScript() {
  advasm::Program p;
  p.file("SWEEP");
  const advasm::Label loop = p.label_here();
  p.call("wait_frame", 0);
  p.call("cancel_scene_skip", 0);
  p.call("cancel_history_skip", 0);
  p.jmp(loop);
  return p;
}

// 0.1 s of a 16-bit mono square wave at 48 kHz.
std::vector<uint8_t> WavBytes() {
  constexpr int kRate = 48000, kSamples = kRate / 10;
  std::vector<double> values(kSamples);
  // The sign flips after 50 samples, so a period is 100 samples: 480 Hz at this rate.
  for (int i = 0; i < kSamples; ++i) values[i] = ((i / 50) % 2 ? 4000 : -4000) / 32767.0;
  return advtest::PcmWavBytes(kRate, 1, 16, values);
}

}  // namespace

int CallCommand(AdvContext* c, uint32_t code, std::span<const int32_t> args) {
  const AdvCommandHandler handler = AdvCommandFind(code);
  if (!handler) return -1;
  c->stackDepth = 0;
  // Pushed last to first, so argument 0 ends on top. A handler that pops 3 of the 16 leaves a
  // depth of 13, and 16 - 13 gives the 3 returned below.
  for (int i = kPushedArguments - 1; i >= 0; --i)
    AdvStackPush(c, i < static_cast<int>(args.size()) ? args[static_cast<size_t>(i)] : kOrdinary);
  c->resultRegister = kResultRegister;
  handler(c);
  const int popped = kPushedArguments - c->stackDepth;
  c->stackDepth = 0;
  return popped;
}

int CallCommand(AdvContext* c, const char* name, std::span<const int32_t> args) {
  const AdvCommandInfo* command = AdvCommandFindByName(name);
  return command ? CallCommand(c, command->code, args) : -1;
}

bool CommandSkipped(const AdvCommandInfo& command) { return std::strcmp(command.name, "sleep") == 0; }

void SetUpScene(AdvContext* c) {
  static const char* const kStrings[] = {
      "SWEEP", "SWEEP", nullptr, "%s%d%n%x<br><r>x</r>", "..\\..\\SWEEP", "", "sweep.txt", "SWEEP",
  };
  for (int n = 0; n < ADV_STRING_VARIABLE_COUNT; ++n) {
    const char* text = kStrings[n % (sizeof kStrings / sizeof kStrings[0])];
    if (text) {
      std::snprintf(c->stringVariables[n], ADV_STRING_VARIABLE_SIZE, "%s", text);
    } else {
      // The nullptr entry stands for the longest text a variable can hold: SIZE - 1 letters and
      // the terminator.
      std::memset(c->stringVariables[n], 'A', ADV_STRING_VARIABLE_SIZE - 1);
      c->stringVariables[n][ADV_STRING_VARIABLE_SIZE - 1] = 0;
    }
  }
  CallCommand(c, "text_init", {24, 16, 20, 280, 100, 16, 0, 0});
  for (int layer = 0; layer < 4; ++layer) CallCommand(c, "sp_set", {kOrdinary, layer, 10, 2});
  CallCommand(c, "run", {});
  CallCommand(c, "bgm_play", {0, kOrdinary, 1, 0, 0, 0, 0});
}

void WriteGame(const std::filesystem::path& game) {
  WaitingScript().write(game);
  advtest::WritePng(game / "SWEEP.png", 24, 16, [](int x, int y) { return (x + y) % 2 ? 0xFF20A040u : 0x80C03010u; });
  advtest::WriteBytes(game / "SWEEP.wav", WavBytes());
}

// root_ is declared before game_ and save_ in the class, so the folder exists when their paths are
// built from it.
CommandRun::CommandRun() : game_(root_.path() / "game"), save_(root_.path() / "save") {
  WriteGame(game_);
  std::filesystem::create_directories(save_);
}

int CommandRun::Run(const std::function<bool(AdvContext*)>& step) {
  kuv::Options& o = kuv::options();
  o = kuv::Options();
  o.headless = true;
  o.game_folder = game_.string();
  o.log_file = (root_.path() / "run.log").string();
  o.log_level = 0;
  o.box_font = true;
  o.texts = {"SWEEP", "sweep text", ""};
  std::snprintf(AdvSaveFolderPath, sizeof AdvSaveFolderPath, "%s", save_.c_str());
  KuvFileSetSaveFolder(AdvSaveFolderPath);
  // Only the address is kept. That is enough because RunPlatform returns before the caller's
  // function goes out of scope, and the pointer is cleared right after.
  g_step = &step;
  g_frames = 0;
  advtest::RunPlatform(kScreenWidth, kScreenHeight, StartEngineAndCaller);
  g_step = nullptr;
  AdvSaveFolderPath[0] = 0;
  return g_frames;
}

}  // namespace sweep
