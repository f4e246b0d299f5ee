// The interpreter beside Lua 5.4 and LuaJIT's interpreter (luajit -joff), in one run:
// - "loop": 10 million iterations of op_add on a register, op_add into a UserMemory cell, op_mov,
//   op_lt and op_jz, run by AdvScriptRun, and the same loop in bench/interpreter.lua;
// - "call": each iteration pushes four arguments, calls a command of four arguments that returns
//   their sum and stores the result in a UserMemory cell, beside a Lua function of four
//   arguments called the same way;
// - "work": the loop of "loop" run by the work thread (work_run_begin) beside the main run, in
//   whole platform runs, headless and timed like a window (60 frames a second, the main thread
//   composing a moving picture every frame).
// Prints the best of five processor times of each side (best of three wall times for "work")
// and the ratios.
//   bench_interpreter [iterations] [loop|call|work|all]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "advasm/program.h"
#include "core/main_task.h"
#include "core/task_data.h"
#include "kuv/core/log.h"
#include "kuv/core/options.h"
#include "platform/file.h"
#include "platform/list.h"
#include "platform/memory.h"
#include "platform/render.h"
#include "platform/sprite.h"
#include "platform/task.h"
#include "save/save_folder.h"
#include "script/command.h"
#include "script/command_table.h"
#include "script/dispatch.h"
#include "script/interpreter.h"
#include "script/script_load.h"

namespace {

using advasm::imm;
using advasm::reg;

// Each side runs this many times; the fastest run counts (the others are disturbed by the load
// of the machine).
constexpr int kRepeats = 5;

// The loop's body: 5 instructions, the count in V0 and the sum in UserMemory[0].
void LoopBody(advasm::Program& p, advasm::Label loop, int64_t iterations) {
  p.bind(loop);
  p.add(reg(0), imm(1));
  p.add(advasm::user(1), reg(0));
  p.mov(reg(2), imm(iterations - 1));
  p.lt(reg(2), reg(0));  // 1 once the count is reached
  p.jz(loop, reg(2));
}

advasm::Program LoopProgram(int64_t iterations) {
  advasm::Program p;
  advasm::Label loop = p.label();
  p.mov(reg(0), imm(0));
  p.mov(reg(1), imm(0));  // the UserMemory index
  LoopBody(p, loop, iterations);
  p.end();
  return p;
}

// The command of the call loop: four arguments, their sum as the result. It takes the slot of
// `mul` for the benchmark.
int SumOfFour(AdvContext* c) {
  AdvArgs args(c);
  const int32_t a = args.Int();
  const int32_t b = args.Int();
  const int32_t d = args.Int();
  const int32_t e = args.Int();
  AdvSetResult(c, a + b + d + e);
  return 1;
}

const char kCallCommand[] = "mul";

// 11 instructions and the command each time round: V0 counts, UserMemory[0] holds the last sum.
advasm::Program CallProgram(int64_t iterations) {
  advasm::Program p;
  advasm::Label loop = p.label();
  p.mov(reg(0), imm(0));
  p.mov(reg(1), imm(0));
  p.bind(loop);
  p.add(reg(0), imm(1));
  p.call(kCallCommand, 3, {reg(0), imm(2), imm(3), imm(4)});
  p.mov(advasm::user(1), reg(3));
  p.mov(reg(2), imm(iterations - 1));
  p.lt(reg(2), reg(0));
  p.jz(loop, reg(2));
  p.end();
  return p;
}

uint8_t* Copy(const std::vector<uint8_t>& bytes) {
  auto* block = static_cast<uint8_t*>(KuvMemoryAlloc(static_cast<uint32_t>(bytes.size() + 1), 1));
  std::memcpy(block, bytes.data(), bytes.size());
  return block;
}

// Lays the compiled files into a fresh context as the script load does and runs the script once.
double RunScript(const advasm::CompiledFiles& files, int32_t* result, int32_t* memory) {
  auto* data = static_cast<AdvTaskData*>(std::calloc(1, sizeof(AdvTaskData)));
  AdvTaskDataOverride(data);
  AdvContext* c = &data->ctx;
  AdvGroupTableBuild();
  c->vm.code = Copy(files.script);
  c->vm.codeSize = static_cast<uint32_t>(files.script.size());
  c->vm.labelBase = 12;
  std::memcpy(&c->vm.entry, files.script.data() + 8, 4);
  c->vm.scriptPoint = c->vm.entry;
  c->tables.pointList = Copy(files.point);
  c->tables.pointListSize = static_cast<uint32_t>(files.point.size());
  c->tables.memTable = Copy(files.mem);
  c->tables.memTableSize = static_cast<uint32_t>(files.mem.size());
  AdvScriptReset(c);
  c->retStack = KuvListCreate();
  c->vm.loaded = 1;
  // Processor time, as Lua's os.clock measures it, so that waiting for a busy machine counts on
  // neither side.
  std::clock_t start = std::clock();
  AdvScriptRun(c);
  double seconds = double(std::clock() - start) / CLOCKS_PER_SEC;
  *result = c->registers[0];
  *memory = c->userMemory[0];
  AdvScriptRelease(c);
  AdvTaskDataOverride(nullptr);
  std::free(data);
  return seconds;
}

struct LuaResult {
  double seconds = 1e30;
  long long v0 = 0;
  long long memory = 0;
};

// Runs a Lua reference; false when its interpreter is not there.
bool RunLua(const std::string& command, LuaResult* best) {
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return false;
  LuaResult r;
  const int n = std::fscanf(pipe, "%lf %lld %lld", &r.seconds, &r.v0, &r.memory);
  if (pclose(pipe) != 0 || n != 3) return false;
  if (r.seconds < best->seconds) *best = r;
  return true;
}

std::string LuaCommand(bool luajit, int64_t iterations, const char* mode) {
  const std::string n = " " + std::to_string(iterations) + " " + mode;
  return luajit ? "luajit -joff " ADV_SOURCE_DIR "/bench/interpreter_luajit.lua" + n
                : "lua5.4 " ADV_SOURCE_DIR "/bench/interpreter.lua" + n;
}

// One loop against both references.
void CompareWithLua(const char* mode, const advasm::Program& program, int64_t iterations,
                    int instructions) {
  const advasm::CompiledFiles files = program.build();
  int32_t result = 0, memory = 0;
  double script = 1e30;
  LuaResult lua, luajit;
  bool have_lua = true, have_luajit = true;
  // The sides take turns, so that all meet the same load of the machine.
  for (int i = 0; i < kRepeats; ++i) {
    script = std::min(script, RunScript(files, &result, &memory));
    have_lua = have_lua && RunLua(LuaCommand(false, iterations, mode), &lua);
    have_luajit = have_luajit && RunLua(LuaCommand(true, iterations, mode), &luajit);
  }
  std::printf("[%s] %lld iterations, %d instructions each\n", mode, static_cast<long long>(iterations),
              instructions);
  std::printf("  interpreter:  %.3f s (V0 = %d, UserMemory[0] = %d), %.0f million instructions/s\n",
              script, result, memory, double(iterations) * instructions / script / 1e6);
  if (have_lua)
    std::printf("  lua5.4:       %.3f s (v0 = %lld, memory = %lld), ratio (Lua time / interpreter time) %.2f\n",
                lua.seconds, lua.v0, lua.memory, lua.seconds / script);
  else
    std::printf("  lua5.4:       not available\n");
  if (have_luajit)
    std::printf("  luajit -joff: %.3f s (v0 = %lld, memory = %lld), ratio (LuaJIT time / interpreter time) %.2f\n",
                luajit.seconds, luajit.v0, luajit.memory, luajit.seconds / script);
  else
    std::printf("  luajit -joff: not available\n");
}

// ---- the work-thread run in whole platform runs ------------------------------------------------

// The loop between two readings of the wall clock (get_time into V11 and V12), on the work thread
// or in the main run.
advasm::Program TimedLoopProgram(int64_t iterations, bool work_thread) {
  advasm::Program p;
  advasm::Label loop = p.label();
  p.mov(reg(0), imm(0));
  p.mov(reg(1), imm(0));
  if (work_thread) p.call("work_run_begin", 0);
  p.call("get_time", 11);
  LoopBody(p, loop, iterations);
  p.call("get_time", 12);
  if (work_thread) p.call("work_run_end", 0);
  p.end();
  return p;
}

// What the observer keeps of the engine's context.
struct Observed {
  int32_t start_ms = 0, end_ms = 0, count = 0;
  int frames = 0;
};
Observed g_observed;
KuvHandle g_picture = 0;

void Observe() {
  if (AdvContext* c = AdvContextGet()) {
    g_observed.start_ms = c->registers[11];
    g_observed.end_ms = c->registers[12];
    g_observed.count = c->registers[0];
  }
}

// Runs after the engine task every frame: keeps the registers and moves a 480 x 270 picture, so
// that the main thread composes a changed frame each time.
void ObserverStep(void*) {
  Observe();
  const int frame = g_observed.frames++;
  if (!g_picture) {
    g_picture = KuvSpriteCreate(KuvRenderGetActive(), 480, 270, 100);
    int32_t pitch = 0, lines = 0;
    if (uint32_t* pixels = KuvSpriteLock(g_picture, &pitch, &lines)) {
      for (int32_t i = 0; i < pitch * lines; ++i) pixels[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
      KuvSpriteUnlock(g_picture);
    }
    KuvSpriteViewCtrl(g_picture, 1);
  }
  KuvSpriteSetPos(g_picture, float(frame * 7 % 800), float(frame * 3 % 450), 0);
}

void EndAfterObserving(void* task_data) {
  Observe();
  AdvMainTaskEnd(task_data);
}

int StartEngineAndObserver() {
  if (!AdvMainTaskStart(EndAfterObserving)) return 0;
  int ok = 0;
  KuvTaskCreate(ObserverStep, nullptr, 0, &ok, 2, 0, "observer");
  return ok;
}

// One platform run of the game in FOLDER; the observed registers.
Observed PlatformRun(const std::filesystem::path& folder, int64_t frames, bool window_timing) {
  kuv::Options& o = kuv::options();
  o = kuv::Options();
  o.headless = true;
  o.window_timing = window_timing;
  o.frames = frames;
  o.game_folder = (folder / "game").string();
  o.log_level = 0;
  std::snprintf(AdvSaveFolderPath, sizeof AdvSaveFolderPath, "%s", (folder / "save").c_str());
  KuvFileSetSaveFolder(AdvSaveFolderPath);
  g_observed = {};
  g_picture = 0;
  KuvInitParams params;
  KuvDefaultCreate(&params);
  params.start = StartEngineAndObserver;
  if (KuvInit(&params)) {
    KuvRun();
    KuvUninit();
  }
  return g_observed;
}

// Instructions per second of the timed stretch of one run; 0 when the run did not get through it.
double Rate(const Observed& o, int64_t iterations) {
  const int32_t ms = o.end_ms - o.start_ms;
  if (o.count != iterations || o.end_ms == 0 || ms <= 0) return 0;
  return double(iterations) * 5 / (ms / 1000.0);
}

void CompareWorkThread(int64_t iterations) {
  const std::filesystem::path root = std::filesystem::temp_directory_path() /
                                     ("bench_interpreter." + std::to_string(getpid()));
  std::filesystem::create_directories(root / "save");
  const struct {
    const char* name;
    bool window_timing;
  } modes[] = {{"headless", false}, {"timed like a window", true}};
  std::printf("[work] %lld iterations of the loop, 5 instructions each, in whole platform runs\n",
              static_cast<long long>(iterations));
  for (const auto& mode : modes) {
    double main_rate = 0, work_rate = 0;
    int work_frames = 0;
    for (int i = 0; i < 3; ++i) {
      for (bool work : {false, true}) {
        TimedLoopProgram(iterations, work).write(root / "game");
        PlatformRun(root, 2, false);  // writes system.dat: effects on, which the work run needs
        const Observed o = PlatformRun(root, 1000000, mode.window_timing);
        const double rate = Rate(o, iterations);
        if (work) {
          if (rate > work_rate) work_frames = o.frames;
          work_rate = std::max(work_rate, rate);
        } else {
          main_rate = std::max(main_rate, rate);
        }
      }
    }
    std::printf("  %-20s main run %.0f million instructions/s, work thread %.0f million/s (%d frames), ratio %.2f\n",
                mode.name, main_rate / 1e6, work_rate / 1e6, work_frames,
                main_rate > 0 ? work_rate / main_rate : 0.0);
  }
  std::filesystem::remove_all(root);
}

}  // namespace

int main(int argc, char** argv) {
  const int64_t iterations = argc > 1 ? std::atoll(argv[1]) : 10000000;
  const std::string what = argc > 2 ? argv[2] : "all";
  kuv::options().log_level = 0;  // the resets' trace lines would measure the terminal
  kuv::log_start();
  AdvGroupTableBuild();
  AdvCommandReplace(AdvCommandFindByName(kCallCommand)->code, SumOfFour);
  if (what == "all" || what == "loop") CompareWithLua("loop", LoopProgram(iterations), iterations, 5);
  if (what == "all" || what == "call") CompareWithLua("call", CallProgram(iterations), iterations, 11);
  if (what == "all" || what == "work") CompareWorkThread(iterations * 2);
  return 0;
}
