// A whole headless run: the script offers a choice, the input file picks the second item and the
// script goes on at that item's label.
#include <gtest/gtest.h>

#include "advasm/program.h"
#include "support/engine_run.h"
#include "support/graphics_files.h"

namespace {

using advasm::imm;
using advasm::Label;
using advasm::Program;
using advasm::reg;

TEST(ChoiceRun, TheInputFilePicksTheSecondChoice) {
  Program p;
  Label first = p.label(), second = p.label(), idle = p.label();
  p.call("select_init", 0, {p.file("choice"), imm(0xFFFFFF), imm(0xFF8080), imm(0)});
  p.call("select_begin", 0, {imm(1)});
  p.call("select", 0, {p.text("はい"), first, imm(20), imm(20), imm(3), imm(0)});
  p.call("select", 0, {p.text("いいえ"), second, imm(20), imm(60), imm(3), imm(0)});
  p.call("end_select", 0);
  p.bind(first);
  p.mov(reg(1), imm(1));
  p.jmp(idle);
  p.bind(second);
  p.mov(reg(1), imm(2));
  p.call("get_select_push_key", 2);
  p.bind(idle);
  p.call("wait_frame", 0);
  p.jmp(idle);
  advtest::GameFolder game(p);
  advtest::WritePng(game.game() / "choice.png", 120, 30, [](int, int) { return 0xFF404040u; });
  advtest::GameRun run = advtest::Frames(40);
  run.input = "20 click 60 75\n";
  advtest::GameResult r = game.Run(run);
  ASSERT_EQ(r.started, 1);
  ASSERT_TRUE(r.last);
  EXPECT_EQ(r.last->registers[1], 2);
  EXPECT_EQ(r.last->registers[2], 1);  // get_select_push_key: the clicked choice
  EXPECT_TRUE(r.has("SELECT["));
}

}  // namespace
