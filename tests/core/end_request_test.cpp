// A script that never yields can be ended: --frames and the input's quit end it from inside the
// frame, an end label that never yields gives up after a frame's worth, and the system files are
// written each time.
#include <gtest/gtest.h>

#include "support/engine_run.h"

namespace {

using advasm::imm;
using advasm::Program;
using advasm::reg;
using advtest::GameFolder;
using advtest::GameRun;

// The end label writes SystemMemory[20] := 7; HANG_IN_END_LABEL makes it spin afterwards, else
// the main script spins.
Program Spinning(bool hang_in_end_label) {
  Program p;
  advasm::Label last = p.label();
  advasm::Label spin = p.label();
  p.call("set_last_process", 0, {last});
  if (hang_in_end_label) {
    p.end();
  } else {
    p.bind(spin);
    p.add(reg(0), imm(1));
    p.jmp(spin);
  }
  p.bind(last);
  p.mov(reg(5), imm(20));
  p.mov(advasm::sys(5), imm(7));
  if (hang_in_end_label) {
    p.bind(spin);
    p.add(reg(0), imm(1));
    p.jmp(spin);
  }
  p.ret();
  return p;
}

TEST(EndRequest, AScriptThatNeverYieldsEnds) {
  const struct {
    const char* name;
    bool hang_in_end_label;
    int frames;
    const char* input;
  } cases[] = {
      {"--frames reached", false, 4, ""},
      {"the input's quit", false, 1000000, "6 quit\n"},
      {"an end label that never yields", true, 1000000, ""},
  };
  for (const auto& c : cases) {
    GameFolder game(Spinning(c.hang_in_end_label));
    GameRun run = advtest::Frames(c.frames);
    run.input = c.input;
    advtest::GameResult r = game.Run(run);
    if (!c.hang_in_end_label) EXPECT_GT(r.last->registers[0], 1000000) << c.name;  // it did spin
    EXPECT_EQ(advtest::SavedSystemMemory(game.save(), 20), 7) << c.name;  // the end label ran
  }
}

}  // namespace
