/*
 * Runs the script commands that read and write ini files against real files in a temporary game
 * folder and its save folder. A test writes an ini file, assembles a short program, runs it on a
 * fresh script machine and checks the result registers, the string variables and the log. The
 * folders and the global paths pointing to them are set up once and shared by the whole suite, so
 * files stay behind from test to test and each test uses file names of its own.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "advasm/program.h"
#include "kuv/core/options.h"
#include "os/folders.h"
#include "save/save_folder.h"
#include "script/ini_commands.h"
#include "support/engine_machine.h"

namespace {

namespace fs = std::filesystem;
using advasm::imm;
using advasm::strvar;

// One game folder with its save folder for the whole program: the platform's file service
// keeps the game folder it started with.
class IniCommands : public ::testing::Test {
 protected:
  // The order matters: game() and save() read folder_, and the save path buffer must be filled
  // before it is handed to the file service.
  static void SetUpTestSuite() {
    folder_ = new advtest::TempFolder;
    fs::create_directories(save());
    kuv::options().game_folder = game().string();
    std::strcpy(AdvSaveFolderPath, save().c_str());
    adv::os::set_save_folder(AdvSaveFolderPath);
  }
  static void TearDownTestSuite() {
    AdvSaveFolderPath[0] = 0;
    delete folder_;
    folder_ = nullptr;
  }
  static fs::path game() { return folder_->path(); }
  static fs::path save() { return folder_->path() / "save"; }
  // Binary mode keeps \r\n and \n exactly as the test spells them. The stream closes on return, so
  // the text is on disk before a program reads it.
  static void put(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
  }
  static std::string get(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  static advtest::TempFolder* folder_;
};
advtest::TempFolder* IniCommands::folder_ = nullptr;

TEST_F(IniCommands, ReadIntegersFromAScript) {
  // The order of the keys is part of the test. A key is matched as a substring, so n has to stand
  // before blank and neg, which both contain an n, and width_size before size.
  put(game() / "int.ini", "[s]\r\nwidth_size=3\r\nsize=4\r\nn=12abc\r\nblank=   \r\nneg= -7\r\n");
  const struct {
    const char* key;
    int32_t fallback;
    int32_t result;
  } cases[] = {
      {"size", -1, 3},    // a substring of an earlier key takes that key's value
      {"n", -1, 12},      // digits up to the first other character
      {"blank", 99, 99},  // only blanks: the default
      {"neg", 0, -7},
      {"missing", 5, 5},
  };
  // The second argument of call is the register that takes the result, here V[1]; a new machine
  // for each case keeps an earlier result from passing for a new one.
  for (const auto& c : cases) {
    advasm::Program p;
    p.call("get_private_profile_int", 1, {p.text("s"), p.text(c.key), imm(c.fallback), p.file("int.ini")});
    p.end();
    advtest::ScriptMachine m(p);
    m.Run();
    EXPECT_EQ(m.reg(1), c.result) << c.key;
  }
}

TEST_F(IniCommands, ReadStringsIntoStringVariables) {
  put(game() / "str.ini", "[t]\nname=\"quoted value\"  \nplain=abc\n");
  advasm::Program p;
  p.call("get_private_profile_string", 1, {p.text("t"), p.text("name"), p.text("def"), strvar(2), p.file("str.ini")});
  p.call("get_private_profile_string", 2, {p.text("t"), p.text("none"), p.text("def"), strvar(3), p.file("str.ini")});
  p.call("get_private_profile_string", 3, {p.text("t"), p.text("plain"), p.text("def"), imm(5), p.file("str.ini")});
  p.call("get_private_profile_string", 4, {p.text("t"), p.text("gone"), p.text("fallback"), strvar(16), p.file("str.ini")});
  p.end();
  advtest::ScriptMachine m(p);
  m.Run();
  // The result is the length of the stored text: the blanks after the closing quote go first, then
  // the quotes, which leaves the 12 characters of "quoted value".
  EXPECT_EQ(m.reg(1), 12);
  EXPECT_STREQ(m.ctx()->stringVariables[2], "quoted value");
  EXPECT_EQ(m.reg(2), 3);
  EXPECT_STREQ(m.ctx()->stringVariables[3], "def");
  EXPECT_EQ(m.reg(3), -1);  // no string variable
  EXPECT_TRUE(m.log().has("string型を指定していません"));
  EXPECT_EQ(m.reg(4), 8);  // string variable 16: a range error and the default's length
  EXPECT_TRUE(m.log().has("AdvGetVarString(16): Out of Range"));
}

TEST_F(IniCommands, AValueIsCutToTheStringVariable) {
  put(game() / "long.ini", "[s]\nk=" + std::string(3000, 'v') + "\n");
  advasm::Program p;
  p.call("get_private_profile_string", 1, {p.text("s"), p.text("k"), p.text(""), strvar(0), p.file("long.ini")});
  p.end();
  advtest::ScriptMachine m(p);
  m.Run();
  // The result is the length after the cut, not the 3000 of the file, and agrees with what strlen
  // finds.
  EXPECT_EQ(m.reg(1), 2046);
  EXPECT_EQ(std::strlen(m.ctx()->stringVariables[0]), 2046u);
}

// A two-byte character across the variable's end is left out whole, not cut in half.
TEST_F(IniCommands, AValueCutToTheVariableEndsOnACharacterBoundary) {
  // 2046 bytes fit. After 2045 v's one byte is left, too little for the two-byte 82 A0, so the
  // result is 2045 and nothing of the character or the tail is kept. The escape ends before "tail"
  // because t is no hex digit.
  put(game() / "wide.ini", "[s]\nk=" + std::string(2045, 'v') + "\x82\xa0tail\n");
  advasm::Program p;
  p.call("get_private_profile_string", 1, {p.text("s"), p.text("k"), p.text(""), strvar(0), p.file("wide.ini")});
  p.end();
  advtest::ScriptMachine m(p);
  m.Run();
  EXPECT_EQ(m.reg(1), 2045);
  EXPECT_EQ(std::string(m.ctx()->stringVariables[0]), std::string(2045, 'v'));
}

// The same key has a different value in each folder, so the result tells which file was read.
TEST_F(IniCommands, TheSaveFolderComesBeforeTheGameFolder) {
  put(game() / "both.ini", "[s]\nk=1\n");
  put(save() / "both.ini", "[s]\nk=2\n");
  advasm::Program p;
  p.call("get_private_profile_int", 1, {p.text("s"), p.text("k"), imm(0), p.file("both.ini")});
  p.end();
  advtest::ScriptMachine m(p);
  m.Run();
  EXPECT_EQ(m.reg(1), 2);
}

TEST_F(IniCommands, WritesGoToTheSaveFolderAndReadBack) {
  const std::string long_value(4091, 'w');
  advasm::Program p;
  p.call("write_private_profile_int", 1, {p.text("w"), p.text("count"), imm(-42), p.file("out.ini")});
  p.call("write_private_profile_string", 2, {p.text("w"), p.text("name"), p.text("a b"), p.file("out.ini")});
  p.call("write_private_profile_string", 3, {p.text("w"), p.text("long"), p.text(long_value), p.file("out.ini")});
  // The reads follow in the same run, so a written value must be visible to the next command at
  // once.
  p.call("get_private_profile_int", 4, {p.text("w"), p.text("count"), imm(0), p.file("out.ini")});
  p.call("get_private_profile_string", 5, {p.text("w"), p.text("name"), p.text(""), strvar(1), p.file("out.ini")});
  p.end();
  advtest::ScriptMachine m(p);
  m.Run();
  EXPECT_EQ(m.reg(1), 1);
  EXPECT_EQ(m.reg(2), 1);
  EXPECT_EQ(m.reg(3), 1);
  EXPECT_EQ(m.reg(4), -42);
  EXPECT_EQ(m.reg(5), 3);
  EXPECT_STREQ(m.ctx()->stringVariables[1], "a b");
  EXPECT_FALSE(fs::exists(game() / "OUT.INI"));
  // The file appears on disk under its name in capitals, although the script asked for out.ini.
  const std::string text = get(save() / "OUT.INI");
  // The quotes are in the file, yet the string read back above has length 3: the reader takes them
  // off again.
  EXPECT_NE(text.find("\"a b\""), std::string::npos);
  // 4091 bytes or more are written without quotes.
  EXPECT_NE(text.find("=" + long_value), std::string::npos);
  EXPECT_EQ(text.find("\"" + long_value), std::string::npos);
}

TEST_F(IniCommands, NamesThatAreNotPlainAreRefused) {
  fs::create_directories(game() / "sub");
  put(game() / "sub" / "x.ini", "[s]\nk=5\n");
  advasm::Program p;
  p.call("write_private_profile_int", 1, {p.text("s"), p.text("k"), imm(1), advasm::strvar(4)});
  p.call("get_private_profile_int", 2, {p.text("s"), p.text("k"), imm(9), advasm::strvar(5)});
  p.end();
  advtest::ScriptMachine m(p);
  // The names travel in string variables, which exist once the machine is built and have to be
  // filled before Run().
  std::strcpy(m.ctx()->stringVariables[4], "..\\EVIL.INI");
  std::strcpy(m.ctx()->stringVariables[5], "SUB\\X.INI");
  m.Run();
  // A refused write returns 0, and a refused read returns its default of 9. The file in the
  // subfolder does exist with k=5, so a 5 would mean that it had been opened.
  EXPECT_EQ(m.reg(1), 0);
  EXPECT_EQ(m.reg(2), 9);
  EXPECT_EQ(m.log().count("ini file name refused"), 2);
  // One level up from the save folder is the game folder, where the write would have landed.
  EXPECT_FALSE(fs::exists(game() / "EVIL.INI"));

  // Two dots are refused only as the whole name, so a..b passes. In "\x95\\.ini" the backslash is
  // the second byte of a Shift-JIS character, not a separator.
  const struct {
    const char* name;
    bool plain;
  } cases[] = {{"a.ini", true}, {"", false}, {".", false}, {"..", false}, {"a/b", false},
               {"a\\b", false}, {"/etc/x", false}, {"c:x", false}, {"\x95\\.ini", true},
               {"a..b", true}};
  for (const auto& c : cases) EXPECT_EQ(AdvIniPlainName(c.name), c.plain) << c.name;
}

}  // namespace
