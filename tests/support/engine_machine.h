// Test harness of the engine spine: a compiled program laid into a fresh engine context in
// memory (as the script load lays it), run by the interpreter directly, frame by frame, with the
// platform log captured.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "advasm/program.h"
#include "core/task_data.h"
#include "support/temp_folder.h"

namespace advtest {

// Sends the platform log to a file of its own while it lives; lines come back as UTF-8.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  std::vector<std::string> lines() const;
  // Number of lines that contain TEXT (UTF-8).
  int count(std::string_view text) const;
  bool has(std::string_view text) const { return count(text) > 0; }
  // Forgets what was logged so far.
  void clear();

 private:
  TempFolder folder_;
  std::filesystem::path file_;
};

// A zero-filled task data installed as the engine's, with the program loaded and the engine
// reset; no platform task runs.
class ScriptMachine {
 public:
  explicit ScriptMachine(const advasm::Program& program);
  explicit ScriptMachine(const advasm::CompiledFiles& files);
  ~ScriptMachine();
  ScriptMachine(const ScriptMachine&) = delete;
  ScriptMachine& operator=(const ScriptMachine&) = delete;

  AdvContext* ctx() { return &data_->ctx; }
  AdvTaskData* data() { return data_; }
  LogCapture& log() { return log_; }

  // One AdvScriptRun.
  int Run();
  // N script steps (AdvScriptFrame) / N whole engine frames (AdvFrameUpdate), each after the
  // input of the frame has been applied.
  void ScriptFrames(int n = 1);
  void EngineFrames(int n = 1);

  // Input for the next frame.
  void KeyDown(uint32_t bits);
  void KeyUp(uint32_t bits);
  void Wheel(int delta);
  // Applies the queued input as the start of a frame does.
  void BeginInputFrame();

  int32_t reg(int n) const { return data_->ctx.registers[n]; }
  int32_t user(int n) const { return data_->ctx.userMemory[n]; }
  // The code offset of a label (its script point is 12 + this).
  uint32_t point(const advasm::Label& label) const;

 private:
  void Load(const advasm::CompiledFiles& files);

  LogCapture log_;
  AdvTaskData* data_ = nullptr;
  uint32_t now_ms_ = 0;
};

}  // namespace advtest
