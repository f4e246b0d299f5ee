// Whole runs: a script assembled from text loads, computes, calls and returns, writes
// SystemMemory, logs what is not built yet, and ends; load failures stop the engine.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/engine_run.h"

namespace {

using advasm::imm;
using advasm::Program;
using advasm::reg;
using advtest::GameFolder;
using advtest::GameRun;

TEST(EngineRun, ComputesCallsReturnsWritesSystemMemoryAndEnds) {
  Program p;
  advasm::Label square = p.label();
  advasm::Label loop = p.label();
  p.mov(reg(0), imm(0));
  p.mov(reg(1), imm(0));
  p.bind(loop);
  p.add(reg(0), imm(1));
  p.push(reg(0));
  p.gosub(square);
  p.pop(reg(2));
  p.add(reg(1), reg(2));  // sum of squares 1..10
  p.mov(reg(3), reg(0));
  p.lt(reg(3), imm(10));
  advasm::Label done = p.label();
  p.jz(done, reg(3));
  p.jmp(loop);
  p.bind(done);
  p.mov(reg(4), imm(100));
  p.mov(advasm::sys(4), reg(1));  // SystemMemory[100] := 385
  p.call(0x120000, 5);            // an empty entry: logged and skipped
  p.end();
  p.bind(square);
  p.pop(reg(9));
  p.mul(reg(9), reg(9));
  p.push(reg(9));
  p.ret();

  GameFolder game(p);
  advtest::GameResult r = game.Run(advtest::Frames(30));
  ASSERT_EQ(r.started, 1);
  EXPECT_EQ(r.last->registers[1], 385);
  EXPECT_EQ(r.last->systemMemory[100], 385);
  EXPECT_TRUE(r.has("内部エラー code = [0x00120000]"));
  EXPECT_LE(r.frames_seen, 2);  // op_end in the first frame of the script
  EXPECT_TRUE(std::filesystem::exists(game.save() / "system.dat"));
}

GameRun RemovingOne(const char* name) {
  GameRun run = advtest::Frames(5);
  run.files_to_remove = {name};
  return run;
}

TEST(EngineRun, LoadFailuresLogTheirLineAndRunNothing) {
  const struct {
    const char* missing;
    const char* line;
  } cases[] = {
      {"Script.src", "script load error"},  {"File.dat", "filelist load error"},
      {"Text.dat", "textlist load error"},  {"Mem.dat", "tablelist load error"},
      {"Point.dat", "pointlist load error"},
  };
  // Without system.dat a missing Script.src, File.dat or Text.dat already stops the defaults, so
  // each case runs once whole first.
  for (const auto& c : cases) {
    Program p;
    p.mov(reg(0), imm(5));
    p.mov(reg(1), imm(100));
    p.mov(advasm::sys(1), reg(0));
    p.end();
    GameFolder game(p);
    game.Run(advtest::Frames(1));  // writes system.dat, so that the next run reaches the load
    advtest::GameResult r = game.Run(RemovingOne(c.missing));
    ASSERT_EQ(r.started, 1) << c.missing;
    EXPECT_EQ(r.count(c.line), 1) << c.missing;
    EXPECT_EQ(r.last->systemMemory[100], 0) << c.missing;
  }
}

TEST(EngineRun, BadScriptHeaderIsAScriptLoadError) {
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {{"wrong magic", std::string("Sv21\0\0\0\0\x0c\0\0\0", 12)},
               {"shorter than the header", std::string("Sv20\0\0\0\0", 8)}};
  for (const auto& c : cases) {
    Program p;
    p.end();
    GameFolder game(p);
    game.Run(advtest::Frames(1));
    std::ofstream(game.game() / "Script.src", std::ios::binary | std::ios::trunc) << c.bytes;
    advtest::GameResult r = game.Run(advtest::Frames(3));
    EXPECT_EQ(r.count("script load error"), 1) << c.name;
  }
}

}  // namespace

namespace {

// Tables written with "$" are unscrambled by the load: labels (Point.dat) and constants (Mem.dat)
// read the same either way.
TEST(EngineRun, ScrambledTablesReadAsPlainOnes) {
  for (bool scrambled : {false, true}) {
    Program p;
    advasm::Label sub = p.label();
    p.set_scrambled(scrambled);
    p.mem_words({0, 0, 1234});
    p.gosub(sub);
    p.mov(reg(7), imm(300));
    p.mov(advasm::sys(7), reg(1));
    p.end();
    p.bind(sub);
    p.mov(reg(0), imm(2));
    p.mov(reg(1), advasm::mem(0));  // Mem.dat word 2 after the header
    p.ret();
    GameFolder game(p);
    advtest::GameResult r = game.Run(advtest::Frames(5));
    EXPECT_EQ(r.last->registers[1], 1234) << scrambled;
    EXPECT_EQ(r.last->systemMemory[300], 1234) << scrambled;
  }
}

}  // namespace
