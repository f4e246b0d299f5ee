// A whole headless run: five messages with names and ruby, advanced by clicks from an input
// file, reach the end of the script; the read marks are in system.dat afterwards.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "advasm/program.h"
#include "platform/task.h"
#include "support/engine_run.h"

namespace {

using advasm::imm;
using advasm::none;
using advasm::reg;

const char* U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

TEST(Story, FiveMessagesPlayToTheEndFromAnInputFile) {
  advasm::Program p;
  p.call("text_init", 0, {imm(24), imm(40), imm(560), imm(1200), imm(120), imm(40), imm(520), imm(10)});
  const char8_t* names[5] = {u8"春", u8"夏", u8"春", u8"秋", u8"冬"};
  const char8_t* texts[5] = {u8"おはよう。<rきょう>今日</r>は晴れ。", u8"そうだね。", u8"<rはな>花</r>が咲いた。",
                             u8"きれいだ。", u8"おしまい。"};
  for (int i = 0; i < 5; ++i) {
    p.call("text", 1, {none(), p.text(U8(names[i])), p.text(U8(texts[i]), 10 + i), imm(-1)});
  }
  p.mov(advasm::user(0), imm(1));
  p.end();

  // op_end in the in-memory machines of the other tests asks the platform to end; start clean.
  KuvUninit();
  advtest::GameFolder game(p);
  advtest::GameRun run;
  run.frames = 200;
  for (int i = 0; i < 5; ++i) run.input += std::to_string(20 + 20 * i) + " click 640 360\n";
  const advtest::GameResult result = game.Run(run);
  ASSERT_EQ(result.started, 1);
  if (result.last->userMemory[0] != 1)
    for (const std::string& line : result.log) ADD_FAILURE() << line;
  EXPECT_EQ(result.last->userMemory[0], 1);
  EXPECT_EQ(result.count("text  "), 5);
  EXPECT_EQ(result.last->history.lCount, 5);
  EXPECT_EQ(result.count(U8(u8"内部エラー")), 0);

  std::ifstream in(result.save_folder / "system.dat", std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  ASSERT_GT(bytes.size(), 7862u + 2);
  const uint8_t* read = bytes.data() + 7862;  // after the count of the read flags
  EXPECT_EQ(read[1] & 0x7C, 0x7C);           // texts 10..14
}

}  // namespace

namespace {

// A timed text reveals by itself beside the script; a second one ends the first; freeing it
// leaves no task.
TEST(Story, TimedTextsComeAndGo) {
  advasm::Program p;
  p.call("text_init", 0, {imm(24), imm(40), imm(560), imm(1200), imm(120), imm(40), imm(520), imm(0)});
  p.call("text_time_task_create", 0, {p.text(U8(u8"時間のテキスト")), imm(100), imm(100), imm(400), imm(40)});
  p.call("text_time_task_create", 0, {p.text(U8(u8"二つ目")), imm(100), imm(200), imm(400), imm(40)});
  p.call("text_h", 1, {none(), none(), p.text("wait"), imm(-1)});
  p.call("text_time_task_reset", 0);
  p.call("text_time_task_free", 0);
  p.mov(advasm::user(0), imm(1));
  p.end();

  KuvUninit();
  advtest::GameFolder game(p);
  advtest::GameRun run;
  run.frames = 120;
  run.input = "90 click 640 360\n";
  const advtest::GameResult result = game.Run(run);
  ASSERT_EQ(result.started, 1);
  EXPECT_EQ(result.last->userMemory[0], 1);
  EXPECT_EQ(result.last->textWindow.hTimedTask, 0u);
  EXPECT_EQ(result.count(U8(u8"内部エラー")), 0);
}

}  // namespace
