// Script commands called straight into their handlers, as op_call calls them, inside a whole
// headless run: every frame is composed and mixed by the platform, so that whatever a call set up
// is also drawn, tweened and heard. The command sweep and the command-stream fuzz target share it.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "core/context.h"
#include "script/command_table.h"
#include "support/engine_machine.h"

namespace sweep {

// Arguments pushed for every call: more than any command pops.
constexpr int kPushedArguments = 16;
// The register that receives a command's result.
constexpr int kResultRegister = 200;
// The value of every argument a call does not set: layer, group, slot, label and File.dat
// record 1 (the sweep's picture and sound), and a small count or size.
constexpr int32_t kOrdinary = 1;

// Calls the handler of CODE with ARGS (first argument on top of the value stack, the rest of the
// kPushedArguments slots ordinary) and gives the number of arguments it popped; -1 when the code
// has no handler. The value stack is empty afterwards.
int CallCommand(AdvContext* context, uint32_t code, std::span<const int32_t> args);
// The same by name.
int CallCommand(AdvContext* context, const char* name, std::span<const int32_t> args);
inline int CallCommand(AdvContext* context, const char* name, std::initializer_list<int32_t> args) {
  return CallCommand(context, name, std::span<const int32_t>(args.begin(), args.size()));
}

// Commands no sweep or stream calls: they wait on the wall clock.
bool CommandSkipped(const AdvCommandInfo& command);

// A scene for the calls to act on: the message window, pictures on layers 0 to 3 shown by a run,
// background music, and string variables holding a file name, a long text, markup and format
// characters and a path that leaves the folder.
void SetUpScene(AdvContext* context);

// Writes the game the calls run in into GAME: a script that waits frame after frame (and ends any
// scene or history skip), the picture SWEEP.png and the sound SWEEP.wav as File.dat record 1.
void WriteGame(const std::filesystem::path& game);

// The game of WriteGame in a folder of its own, with its save folder, run headless through the
// platform's own frame loop on a small screen.
class CommandRun {
 public:
  CommandRun();
  // Runs until STEP returns false. STEP is called at the start of every frame once the script is
  // loaded, before the engine's own frame; the platform then composes and mixes the frame.
  // Returns the number of frames STEP saw; 0 when the platform did not start.
  int Run(const std::function<bool(AdvContext*)>& step);
  const std::filesystem::path& save() const { return save_; }

 private:
  advtest::TempFolder root_;
  std::filesystem::path game_, save_;
};

}  // namespace sweep
