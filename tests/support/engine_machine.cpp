/*
 * Runs compiled scripts directly on the interpreter, without the platform's main loop. A
 * ScriptMachine installs zeroed task data as the engine's own, copies the compiled files into its
 * context and resets it; tests then run or step it and read registers and the captured log. Input
 * is queued and takes effect at the next BeginInputFrame, which also moves the machine's clock on.
 * The task data, the step hook and the log options are shared by the process, so only one machine
 * may live at a time.
 */
#include "support/engine_machine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "kuv/core/log.h"
#include "kuv/core/options.h"
#include "kuv/input/input.h"
#include "platform/list.h"
#include "platform/memory.h"
#include "script/dispatch.h"
#include "script/interpreter.h"
#include "script/operands.h"
#include "script/scramble.h"
#include "script/script_load.h"
#include "core/main_task.h"

namespace advtest {

LogCapture::LogCapture() : file_(folder_.path() / "log.txt") {
  kuv::options().log_file = file_.string();
  kuv::options().log_level = 16;
  kuv::log_start();
}

LogCapture::~LogCapture() {
  // Members are destroyed after this body, so the log is stopped before its folder goes away.
  kuv::log_stop();
  kuv::options().log_file.clear();
}

std::vector<std::string> LogCapture::lines() const {
  std::vector<std::string> out;
  std::ifstream in(file_);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

int LogCapture::count(std::string_view text) const {
  int n = 0;
  // Counts a line once, even if it holds the text several times.
  for (const std::string& line : lines()) n += line.find(text) != std::string::npos;
  return n;
}

void LogCapture::clear() {
  kuv::log_stop();
  std::ofstream(file_, std::ios::trunc);
  kuv::log_start();
}

namespace {

uint8_t* Copy(const std::vector<uint8_t>& bytes) {
  // The extra byte keeps the request above zero when a file is empty.
  auto* block = static_cast<uint8_t*>(KuvMemoryAlloc(static_cast<uint32_t>(bytes.size() + 1), 1));
  if (!bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
  return block;
}

void Table(const std::vector<uint8_t>& bytes, uint8_t*& data, uint32_t& size) {
  data = Copy(bytes);
  size = static_cast<uint32_t>(bytes.size());
  // The first 16 bytes stay as they are: of a 40-byte table starting with '$', bytes 16 to 39 are
  // unscrambled in place.
  if (size > 16 && data[0] == '$') AdvDataUnscramble(data + 16, size - 16);
}

}  // namespace

ScriptMachine::ScriptMachine(const advasm::Program& program) : ScriptMachine(program.build()) {}

ScriptMachine::ScriptMachine(const advasm::CompiledFiles& files) {
  data_ = static_cast<AdvTaskData*>(std::calloc(1, sizeof(AdvTaskData)));
  AdvTaskDataOverride(data_);
  vm_run_mode = ADV_RUN_MAIN;
  vm_step_hook = nullptr;
  AdvClickLatch = {0, 0, 1};
  kuv::input_reset();
  Load(files);
}

ScriptMachine::~ScriptMachine() {
  // The context lies inside data_, so what it owns has to be released before the block is freed.
  AdvScriptRelease(&data_->ctx);
  AdvTaskDataOverride(nullptr);
  std::free(data_);
  vm_step_hook = nullptr;
}

// Lays the five files as AdvScriptLoad does, without the platform's files and renderer.
void ScriptMachine::Load(const advasm::CompiledFiles& files) {
  AdvGroupTableBuild();
  AdvContext* c = &data_->ctx;
  c->vm.code = Copy(files.script);
  c->vm.codeSize = static_cast<uint32_t>(files.script.size());
  c->vm.labelBase = 12;
  // The entry point is stored in bytes 8 to 11. With a shorter script it stays 0 from the calloc.
  if (files.script.size() >= 12) std::memcpy(&c->vm.entry, files.script.data() + 8, 4);
  c->vm.scriptPoint = c->vm.entry;
  Table(files.file, c->tables.fileList, c->tables.fileListSize);
  Table(files.text, c->tables.textList, c->tables.textListSize);
  Table(files.mem, c->tables.memTable, c->tables.memTableSize);
  Table(files.point, c->tables.pointList, c->tables.pointListSize);
  AdvScriptReset(c);
  c->retStack = KuvListCreate();
  c->dataFiles = KuvListCreate();
  c->vm.loaded = 1;
}

int ScriptMachine::Run() { return AdvScriptRun(&data_->ctx); }

void ScriptMachine::ScriptFrames(int n) {
  for (int i = 0; i < n; ++i) {
    BeginInputFrame();
    AdvScriptFrame(&data_->ctx);
  }
}

void ScriptMachine::EngineFrames(int n) {
  for (int i = 0; i < n; ++i) {
    BeginInputFrame();
    AdvFrameUpdate(&data_->ctx);
  }
}

void ScriptMachine::KeyDown(uint32_t bits) {
  kuv::InputEvent e;
  e.kind = kuv::InputEvent::KeyDown;
  e.bits = bits;
  kuv::input_post(e);
}

void ScriptMachine::KeyUp(uint32_t bits) {
  kuv::InputEvent e;
  e.kind = kuv::InputEvent::KeyUp;
  e.bits = bits;
  kuv::input_post(e);
}

void ScriptMachine::Wheel(int delta) {
  kuv::InputEvent e;
  e.kind = kuv::InputEvent::Wheel;
  e.wheel = delta;
  kuv::input_post(e);
}

void ScriptMachine::BeginInputFrame() {
  // The clock starts at 0 for each machine, so the first frame is at 16 ms and timing does not
  // depend on the real time.
  now_ms_ += 16;
  kuv::input_begin_frame(now_ms_);
}

uint32_t ScriptMachine::point(const advasm::Label& label) const {
  return AdvPointOffset(&data_->ctx.tables, label.number);
}

}  // namespace advtest
