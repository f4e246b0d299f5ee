// The interpreter beside Lua 5.4: a 10-million-iteration loop of op_add (a register and a
// UserMemory cell), op_lt and op_jz, assembled with advasm and run by AdvScriptRun, and the same
// loop in bench/interpreter.lua run by lua5.4, in one run. Prints the best of five times of each
// and the ratio.
//   bench_interpreter [iterations]
#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "advasm/program.h"
#include "core/task_data.h"
#include "platform/list.h"
#include "platform/memory.h"
#include "script/dispatch.h"
#include "script/interpreter.h"
#include "script/script_load.h"

namespace {

using advasm::imm;
using advasm::reg;

advasm::Program LoopProgram(int64_t iterations) {
  advasm::Program p;
  advasm::Label loop = p.label();
  p.mov(reg(0), imm(0));
  p.mov(reg(1), imm(0));  // the UserMemory index
  p.bind(loop);
  p.add(reg(0), imm(1));
  p.add(advasm::user(1), reg(0));
  p.mov(reg(2), imm(iterations - 1));
  p.lt(reg(2), reg(0));  // 1 once the count is reached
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

// Runs the Lua loop; false when lua5.4 is not there.
bool RunLua(int64_t iterations, double* seconds, long long* result, long long* memory) {
  std::string command = "lua5.4 " ADV_SOURCE_DIR "/bench/interpreter.lua " + std::to_string(iterations);
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return false;
  int n = std::fscanf(pipe, "%lf %lld %lld", seconds, result, memory);
  return pclose(pipe) == 0 && n == 3;
}

}  // namespace

// Each side runs this many times; the fastest run counts (the others are disturbed by the load
// of the machine).
constexpr int kRepeats = 5;

int main(int argc, char** argv) {
  int64_t iterations = argc > 1 ? std::atoll(argv[1]) : 10000000;
  advasm::CompiledFiles files = LoopProgram(iterations).build();
  int32_t result = 0, memory = 0;
  double script = 1e30;
  double lua = 1e30;
  long long lua_result = 0, lua_memory = 0;
  // The two sides take turns, so that both meet the same load of the machine.
  for (int i = 0; i < kRepeats; ++i) {
    script = std::min(script, RunScript(files, &result, &memory));
    double seconds = 0;
    if (!RunLua(iterations, &seconds, &lua_result, &lua_memory)) {
      std::printf("lua5.4: not available\n");
      return 0;
    }
    lua = std::min(lua, seconds);
  }
  std::printf("interpreter: %lld iterations in %.3f s (V0 = %d, UserMemory[0] = %d)\n",
              static_cast<long long>(iterations), script, result, memory);
  std::printf("lua5.4:      %lld iterations in %.3f s (v0 = %lld, memory = %lld)\n",
              static_cast<long long>(iterations), lua, lua_result, lua_memory);
  std::printf("ratio (Lua time / interpreter time): %.2f\n", lua / script);
  return 0;
}
