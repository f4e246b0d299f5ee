/*
 * Runs short scripts of the dictionary commands and checks their results in registers, string
 * variables, the log and the saved access file. tips_csv_read fills one table shared by the whole
 * process, taking the rows from the csv and their access marks from a second file. The get,
 * search, set and sort commands then work on that table, and tips_acc_save writes the marks back
 * in its current row order, so a script has to read before it does anything else.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "advasm/program.h"
#include "core/sjis_text.h"
#include "support/engine_machine.h"
#include "support/shared_game_folder.h"
#include "text/tips_dictionary.h"

namespace {

namespace fs = std::filesystem;
using advasm::imm;
using advasm::strvar;

std::string Sjis(const char8_t* utf8) { return AdvUtf8ToSjis(reinterpret_cast<const char*>(utf8)); }

class TipsDictionaryCommands : public ::testing::Test {
 protected:
  // The table survives a machine, so rows of an earlier test would otherwise still be there.
  void SetUp() override { AdvTipsTableGet() = AdvTipsTable{}; }
  static fs::path game() { return advtest::SharedGameFolder(); }
  static fs::path save() { return advtest::SharedSaveFolder(); }
  static void put(const fs::path& path, const std::string& bytes) { advtest::PutFile(path, bytes); }
  static std::string get(const fs::path& path) { return advtest::GetFile(path); }
};

TEST_F(TipsDictionaryCommands, LoadReadSearchMarkAndSave) {
  put(game() / "tips.csv", Sjis(u8"word1,さくら,text1,more1\r\nword2,かぜ,text2,more2\r\nword3,12,t3,m3\r\n"));
  // Two digits a row, for columns 5 and 6: row 0 gets 1 and 0, row 1 gets 2 and 1. Row 2 has no
  // digits left and starts with 0 and 0.
  put(save() / "tips_acc.dat", "1021");
  advasm::Program p;
  p.call("tips_csv_read", 0, {p.file("tips.csv"), p.text("tips_acc.dat")});
  p.call("tips_csv_get", 1, {imm(1), imm(1), strvar(0)});
  p.call("tips_csv_get", 2, {imm(1), imm(1), strvar(0)});  // appended again
  p.call("tips_csv_get", 3, {imm(1), imm(4), imm(0)});     // kana row
  p.call("tips_csv_get", 4, {imm(0), imm(6), imm(0)});     // access mark 2 from the file
  p.call("tips_csv_get", 5, {imm(2), imm(4), strvar(1)});  // kana row of "12"
  p.call("tips_csv_search", 6, {p.text("word3")});
  // Only a whole word matches; a common beginning gives -1.
  p.call("tips_csv_search", 7, {p.text("word")});
  p.call("tips_acc_set", 8, {imm(2), imm(6), imm(4)});
  // Three rows are numbered 0 to 2, so row 3 is refused with -1 and a log line.
  p.call("tips_acc_set", 9, {imm(3), imm(0), imm(1)});
  p.call("tips_csv_sort", 10);
  p.call("tips_csv_get", 11, {imm(0), imm(9), imm(0)});    // after the sort: row 0 is "12", loaded as 2
  p.call("tips_acc_save", 12);
  p.end();
  advtest::ScriptMachine m(p);
  m.Run();
  EXPECT_EQ(m.reg(0), 3);
  EXPECT_EQ(m.ctx()->stringVariables[0], Sjis(u8"かぜかぜ"));
  EXPECT_EQ(m.reg(1), 1);
  EXPECT_EQ(m.reg(3), 1);
  EXPECT_EQ(m.reg(4), 0);
  EXPECT_EQ(m.reg(5), -1);
  EXPECT_EQ(m.reg(6), 2);
  EXPECT_EQ(m.reg(7), -1);
  EXPECT_TRUE(m.log().has("tips_csv_search not found [word]"));
  EXPECT_EQ(m.reg(8), 0);
  EXPECT_EQ(m.reg(9), -1);
  EXPECT_TRUE(m.log().has("範囲オーバーです[3]"));
  // Row 2 was given 4 in column 6, and the sort moves the marks along with their rows.
  EXPECT_EQ(m.reg(11), 2);
  // Sorted: "12", "かぜ", "さくら" with their marks: 0 4, 2 1, 1 0.
  EXPECT_EQ(get(save() / "tips_acc.dat"), "042110");
}

TEST_F(TipsDictionaryCommands, FailuresGiveZero) {
  // Three fields do not make a row of four, so this fails with the same log line as the missing
  // none.csv, hence the count of 2.
  put(game() / "few.csv", "a,b,c");
  // Twelve fields without a line break make three rows of four. The empty field is the reading of
  // row 1, the number in the log line. Row 2 is loaded but its kana row stays 0.
  put(game() / "blank.csv", "a,b,c,d,e,,g,h,i,j,k,l");
  advasm::Program p;
  p.call("tips_csv_read", 0, {p.file("none.csv"), p.text("x.dat")});
  p.call("tips_csv_read", 1, {p.file("few.csv"), p.text("x.dat")});
  p.call("tips_csv_read", 2, {p.file("blank.csv"), p.text("x.dat")});
  p.call("tips_csv_get", 3, {imm(2), imm(4), imm(0)});  // after the empty reading: kana row 0
  p.call("tips_csv_get", 4, {imm(3), imm(0), imm(0)});
  p.end();
  advtest::ScriptMachine m(p);
  m.Run();
  EXPECT_EQ(m.reg(0), 0);
  EXPECT_EQ(m.reg(1), 0);
  EXPECT_EQ(m.log().count("tips_csv_read error"), 2);
  EXPECT_EQ(m.reg(2), 0);
  EXPECT_TRUE(m.log().has("tips_csv error line 1"));
  EXPECT_EQ(AdvTipsTableGet().rows.size(), 3u);  // the rows stay loaded
  EXPECT_EQ(m.reg(3), 0);
  EXPECT_EQ(m.reg(4), 0);
  EXPECT_TRUE(m.log().has("tips_csv_get error : 3 0 0"));
}

TEST_F(TipsDictionaryCommands, TheAccessFileStaysInTheSaveFolder) {
  put(game() / "t.csv", "a,b,c,d");
  advasm::Program p;
  // The read itself still returns 1; it is the name of the access file that gets refused. The mark
  // set next gives the save something to write.
  p.call("tips_csv_read", 0, {p.file("t.csv"), p.text("../escape.dat")});
  p.call("tips_acc_set", 1, {imm(0), imm(5), imm(3)});
  p.call("tips_acc_save", 2);
  p.end();
  advtest::ScriptMachine m(p);
  m.Run();
  EXPECT_EQ(m.reg(0), 1);
  EXPECT_FALSE(fs::exists(game() / "escape.dat"));
  EXPECT_TRUE(m.log().has("file name refused"));
}

}  // namespace
