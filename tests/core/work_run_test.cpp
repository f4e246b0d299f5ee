// The work-thread run in whole runs: the script goes on on the work thread while frames go on,
// ends with work_run_end, and a shut-down in the middle of it is clean and still runs the end
// label.
#include <gtest/gtest.h>

#include <vector>

#include "support/engine_run.h"

namespace {

using advasm::imm;
using advasm::Program;
using advasm::reg;
using advtest::GameFolder;

TEST(WorkRun, RunsOnTheWorkThreadUntilWorkRunEnd) {
  Program p;
  advasm::Label loop = p.label();
  advasm::Label done = p.label();
  p.call("work_run_begin", 0);
  p.bind(loop);
  p.add(reg(0), imm(1));
  p.mov(reg(1), reg(0));
  p.lt(reg(1), imm(1000));
  p.jz(done, reg(1));
  p.jmp(loop);
  p.bind(done);
  p.call("work_run_end", 0);
  p.mov(reg(2), imm(1));  // back in the main run from the next frame
  p.mov(reg(3), imm(10));
  p.mov(advasm::sys(3), reg(0));
  p.end();
  GameFolder game(p);
  game.Run(advtest::Frames(2));  // system.dat with effects on
  // The frame count is only a cap: op_end ends the run.
  advtest::GameResult r = game.Run(advtest::Frames(1000000));
  EXPECT_EQ(r.last->registers[0], 1000);
  EXPECT_EQ(r.last->registers[2], 1);
  EXPECT_EQ(advtest::SavedSystemMemory(game.save(), 10), 1000);
}

TEST(WorkRun, ShutDownDuringTheRunStopsItAndRunsTheEndLabel) {
  Program p;
  advasm::Label last = p.label();
  advasm::Label spin = p.label();
  p.call("set_last_process", 0, {last});
  p.call("work_run_begin", 0);
  p.bind(spin);
  p.add(reg(0), imm(1));
  p.jmp(spin);  // never ends on its own
  p.bind(last);
  p.mov(reg(5), imm(20));
  p.mov(advasm::sys(5), imm(7));
  p.ret();
  GameFolder game(p);
  game.Run(advtest::Frames(2));
  advtest::GameResult r = game.Run(advtest::Frames(10));
  EXPECT_EQ(advtest::SavedSystemMemory(game.save(), 20), 7);
}

}  // namespace

namespace {

// Without work_run_end, the work-thread run ends where the code ends, as the main run does.
TEST(WorkRun, EndsAtTheEndOfTheCode) {
  Program p;
  p.call("work_run_begin", 0);
  p.add(reg(0), imm(1));
  GameFolder game(p);
  game.Run(advtest::Frames(2));
  advtest::GameResult r = game.Run(advtest::Frames(20));
  EXPECT_EQ(r.last->registers[0], 1);
  EXPECT_EQ(r.last->vm.async, 0);
  EXPECT_EQ(r.last->vm.inRun, 0);
}

}  // namespace

namespace {

// Headless, the work thread gets as far in each frame in every run: a loop that counts until the
// frame clock reaches half a second counts the same each time.
TEST(WorkRun, HeadlessRunsRepeat) {
  Program p;
  advasm::Label loop = p.label();
  advasm::Label done = p.label();
  p.call("work_run_begin", 0);
  p.bind(loop);
  p.add(reg(0), imm(1));
  p.call("get_tick10", 1);
  p.lt(reg(1), imm(50));
  p.jz(done, reg(1));
  p.jmp(loop);
  p.bind(done);
  p.call("work_run_end", 0);
  p.mov(reg(2), imm(10));
  p.mov(advasm::sys(2), reg(0));
  p.end();
  GameFolder game(p);
  game.Run(advtest::Frames(2));  // system.dat with effects on
  std::vector<int32_t> counts;
  for (int run = 0; run < 3; ++run) {
    game.Run(advtest::Frames(1000));
    counts.push_back(advtest::SavedSystemMemory(game.save(), 10));
  }
  EXPECT_GT(counts[0], 1000);  // far more than a few instructions a frame
  EXPECT_EQ(counts[1], counts[0]);
  EXPECT_EQ(counts[2], counts[0]);
}

}  // namespace
