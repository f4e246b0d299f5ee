/*
 * Plays two runs of the game that share one save folder. The first finds no system.dat, builds the
 * defaults, runs a script that writes system memory, sets two marks and saves; the second loads
 * that file before its script reads the memory back into registers. Loading has to come before
 * Run, since the script works on the same memory that the load fills.
 */
#include <gtest/gtest.h>

#include <string>

#include "advasm/program.h"
#include "core/system_data.h"
#include "support/engine_machine.h"

namespace {

using advasm::imm;
using advasm::reg;
using advasm::sys;

// What the first step and the end of the engine task do with system.dat, around a script.
TEST(SystemDataScript, SystemMemoryAndReadMarksReachTheNextRun) {
  advtest::TempFolder folder;
  const AdvGameCounts counts{0xBEEF, 40, 8};
  {
    advasm::Program p;
    p.mov(reg(0), imm(5));
    p.mov(sys(0), imm(1234));
    // Register 0 picks the word that sys(0) reaches; 1023 is the last of the 1024 words.
    p.mov(reg(0), imm(1023));
    p.mov(sys(0), imm(-1));
    p.end();
    advtest::ScriptMachine m(p);
    AdvSystemFiles files = AdvSystemFilesOf(m.data());
    files.save_folder = folder.path().string();
    ASSERT_EQ(AdvSystemDataLoad(files, counts.text_count, counts.file_count), AdvSystemDataRead::kOpenFailed);
    ASSERT_EQ(AdvSystemDataInitWith(files, counts), 1);
    m.Run();
    // Text 39 of 40 and file 7 of 8 are the last valid numbers, so the marks lie at the upper end
    // of the counts.
    AdvReadFlagSet(*files.tables, 39);
    AdvAccessFlagSet(*files.tables, 7);
    ASSERT_EQ(AdvSystemDataSave(files), 1);
    AdvSystemTablesFree(*files.tables);
  }
  advasm::Program p;
  p.mov(reg(0), imm(5));
  p.mov(reg(1), sys(0));
  p.mov(reg(0), imm(1023));
  p.mov(reg(2), sys(0));
  p.end();
  advtest::ScriptMachine m(p);
  AdvSystemFiles files = AdvSystemFilesOf(m.data());
  files.save_folder = folder.path().string();
  ASSERT_EQ(AdvSystemDataLoad(files, counts.text_count, counts.file_count), AdvSystemDataRead::kRead);
  m.Run();
  EXPECT_EQ(m.reg(1), 1234);
  EXPECT_EQ(m.reg(2), -1);
  EXPECT_TRUE(AdvReadFlagTest(*files.tables, 39));
  EXPECT_FALSE(AdvReadFlagTest(*files.tables, 38));
  EXPECT_EQ(AdvAccessFlagGet(*files.tables, 7), 3);
  EXPECT_EQ(m.data()->system.dwBuildStamp, 0xBEEFu);
  AdvSystemTablesFree(*files.tables);
}

}  // namespace
