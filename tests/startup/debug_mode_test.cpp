// A game run with and without --debug: the debug output of the script, the views start-up makes
// from setting.ini and their dump, and what the terminal shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "advasm/program.h"
#include "startup/game_run.h"
#include "startup/file_io.h"

namespace {

using advasm::imm;
using advasm::Program;
using advasm::reg;
using advasm::user;
using startup_test::GameRun;
using startup_test::GameSpec;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Every command whose output belongs to debug mode, then a wait loop.
void WriteDebugScript(const GameRun& run) {
  Program p;
  p.call("is_debug", 1);
  p.mov(reg(2), imm(0));
  p.mov(user(2), reg(1));  // user memory 0: is_debug
  p.mov(reg(2), imm(5));
  p.mov(user(2), imm(1234));
  p.call("debug_print", 0, {p.text("printed in debug mode")});
  p.call("debug_printf", 0, {p.text("value=%d"), imm(42), imm(0), imm(0), imm(0), imm(0), imm(0), imm(0)});
  p.call("key_canncel", 0, {imm(8), imm(0)});
  p.call("save_set_title", 0, {p.text("the title")});
  p.call("set_window_text", 0, {p.text("chapter one"), imm(0)});
  p.call("remove_file", 1, {p.text("missing.txt")});  // an error in any mode
  advasm::Label loop = p.label_here();
  p.call("wait", 1, {imm(100), imm(1)});
  p.jmp(loop);
  p.write(run.game());
}

const char* const kDebugOnly[] = {
    "printed in debug mode", "value=42", "CTRLキーの制御がキャンセルされました", "save_set_title the title",
    "-- chapter one -- / mem_cnt=", "set_window_text StartupTest - chapter one",
};

TEST(DebugMode, AGameWithAndWithoutDebug) {
  const struct {
    const char* name;
    bool debug;
    bool setting_ini;
  } cases[] = {{"plain", false, true}, {"debug", true, true}, {"debug without setting.ini", true, false}};
  for (const auto& c : cases) {
    GameRun run(GameSpec{.script = false});
    WriteDebugScript(run);
    if (c.setting_ini)
      startup_test::WriteFile(run.game() + "/setting.ini", "[DebugWindow]\r\nHistory=0\r\nSE=0\r\n");
    std::vector<std::string> args{"--debug-dump", "5"};
    if (c.debug) args.push_back("--debug");
    ASSERT_EQ(run.Run(args, 8), 0) << c.name << "\n" << run.output();
    const std::string& terminal = run.terminal();
    const std::string& everything = run.output();
    for (const char* line : kDebugOnly) {
      EXPECT_EQ(Has(everything, line), c.debug) << c.name << ": " << line;
      EXPECT_EQ(Has(terminal, line), c.debug) << c.name << ": " << line;
    }
    // Errors reach the terminal in any mode; traces only in debug mode, the log always.
    EXPECT_TRUE(Has(terminal, "Can't Delete missing.txt")) << c.name;
    EXPECT_EQ(Has(terminal, "key_canncel 8"), c.debug) << c.name;
    EXPECT_TRUE(Has(everything, "key_canncel 8")) << c.name;
    // The views, dumped at frame 5: is_debug reads 1, and user memory 5 holds its value.
    EXPECT_EQ(Has(everything, "debug dump at frame 5"), c.debug) << c.name;
    const bool tables = c.debug && c.setting_ini;
    EXPECT_EQ(Has(everything, "debug view 11 [0000] 1 0 0 0 0 1234 0"), tables) << c.name;
    EXPECT_EQ(Has(everything, "debug view 12 \"システムメモリ\" table of 1024 values"), tables) << c.name;
    EXPECT_EQ(Has(everything, "debug view 15 \"ＢＧＭチャンネル\" table of 16 values"), tables) << c.name;
    EXPECT_EQ(Has(everything, "debug view 13 \"テンポラリメモリ\" table of 256 values"), tables) << c.name;
    EXPECT_EQ(Has(everything, "debug view 16 \"output\" text of"), tables) << c.name;
    // A key of 0 makes no view; without setting.ini every view is made and then hidden.
    EXPECT_EQ(Has(everything, "debug view 10 "), c.debug && !c.setting_ini) << c.name;
    EXPECT_EQ(Has(everything, "debug view 14 "), c.debug && !c.setting_ini) << c.name;
    EXPECT_EQ(Has(everything, "debug view 11 \"ユーザーメモリ\" hidden"), c.debug && !c.setting_ini) << c.name;
  }
}

}  // namespace
