// Group 0x12, files and folders: tests and sizes, text files, deleting and renaming, the folder
// queries, and the confinement of everything a script writes to the save folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "advasm/program.h"
#include "core/context.h"
#include "kuv/core/options.h"
#include "os/folders.h"
#include "platform/file.h"
#include "save/save_folder.h"
#include "script/file_commands.h"
#include "support/engine_machine.h"

namespace {

namespace fs = std::filesystem;
using advasm::imm;
using advasm::Program;
using advasm::strvar;
using advtest::ScriptMachine;

// One game folder with its save folder (and a folder outside both) for the whole program; each
// test makes them the engine's folders again (a whole run of another test resets them).
const fs::path& Root() {
  // The lambda runs on the first call only and makes the folders once. The TempFolder is static
  // too, so it lives until the program ends, while root keeps its own copy of the path. The lines
  // below it run on each call.
  static const fs::path root = [] {
    static advtest::TempFolder temp;
    fs::create_directories(temp.path() / "game" / "save" / "sub");
    fs::create_directories(temp.path() / "outside");
    return temp.path();
  }();
  kuv::options().game_folder = (root / "game").string();
  // The save folder is told to three places: this global buffer, the os folder code and the file
  // layer. Keep them in step, or a check could compare against one folder while a write goes to
  // another.
  std::snprintf(AdvSaveFolderPath, sizeof AdvSaveFolderPath, "%s", (root / "game" / "save").c_str());
  adv::os::set_save_folder(AdvSaveFolderPath);
  KuvFileSetSaveFolder(AdvSaveFolderPath);
  return root;
}
// Game() and Save() go through Root(), so even asking for a path points the engine at these
// folders again.
fs::path Game() { return Root() / "game"; }
fs::path Save() { return Game() / "save"; }

// The temporary stream is closed at the end of the statement, so the bytes are on disk before a
// script runs. A file already there is replaced.
void Put(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
// A file that cannot be opened gives an empty string, so a comparison with "" would not tell a
// missing file from an empty one.
std::string Get(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class FileCommands : public ::testing::Test {
 protected:
  // Needed even for tests that never name a path, such as the append test, because the engine's
  // folders are process-wide.
  void SetUp() override { Root(); }
  // Looks for the logged words for "internal error". Some wrong operands count as one and others
  // only log a message and answer 0, so tests check this apart from the result.
  static bool InternalError(ScriptMachine& m) { return m.log().has("内部エラー"); }
};

// Runs first in this program: the append path is process-wide and empty at start.
TEST_F(FileCommands, AppendBeforeAnyPathFails) {
  Program p;
  p.call("append_file", 1, {p.text("line")});
  p.end();
  ScriptMachine m(p);
  // A value no outcome here gives: if the command failed without storing a result, the register
  // would still hold 7 instead of 0.
  m.ctx()->registers[1] = 7;
  m.Run();
  EXPECT_EQ(m.reg(1), 0);
  EXPECT_TRUE(m.log().has("append_file open error "));
}

TEST_F(FileCommands, TextFileSaveConvertsEscapesAndAppends) {
  // text_file_save adds to an existing file, so text left by an earlier run would spoil the
  // comparison below.
  fs::remove(Save() / "notes.txt");
  Program p;
  // After C++ unescaping the script text is \nok\' : the \n becomes CR LF (2 bytes), ok stays (2)
  // and \' becomes a double quote (1), 5 bytes in all. In the next call neither \b nor the
  // backslash at the end is an escape, so all 4 bytes are kept.
  p.call("text_file_save", 1, {p.text("notes.txt"), p.text("\\nok\\'")});
  p.call("text_file_save", 2, {p.text("notes.txt"), p.text("a\\b\\")});
  p.end();
  ScriptMachine m(p);
  m.Run();
  // Each result counts the bytes that call wrote after conversion, not the size of the file, which
  // ends at 9.
  EXPECT_EQ(m.reg(1), 5);
  EXPECT_EQ(m.reg(2), 4);
  EXPECT_EQ(Get(Save() / "notes.txt"), "\r\nok\"a\\b\\");
  EXPECT_TRUE(m.log().has("Text File Save [notes.txt]"));
}

TEST_F(FileCommands, EscapedTextStopsAtItsLimit) {
  EXPECT_EQ(AdvTextFileEscapes(std::string(5000, 'x')).size(), 4095u);
  // The line break needs two bytes and only one is left after 4094, so it is dropped whole and no
  // lone CR is written.
  EXPECT_EQ(AdvTextFileEscapes(std::string(4094, 'x') + "\\n"), std::string(4094, 'x'));
}

// A script writes, renames and deletes only inside the save folder.
TEST_F(FileCommands, WritesStayInsideTheSaveFolder) {
  std::error_code ignored;
  // Gives a name that looks local but leads out of the save folder. With the error_code overload a
  // link that already exists does not throw.
  fs::create_symlink(Root() / "outside", Save() / "link", ignored);
  const std::string inside = (Save() / "abs.txt").string();
  // The field where is the place a write would land if the name were let through. Both slashes
  // separate folders, and an absolute path is accepted when it lies in the save folder.
  // sub\..\..\escape.txt goes into sub, back to save and then up to game, so it is refused. A
  // missing parent folder is not created.
  const struct {
    std::string name;
    bool written;
    fs::path where;
  } cases[] = {
      {"plain.txt", true, Save() / "plain.txt"},
      {"sub\\deep.txt", true, Save() / "sub" / "deep.txt"},
      {"sub/deeper.txt", true, Save() / "sub" / "deeper.txt"},
      {inside, true, Save() / "abs.txt"},
      {"..\\escape.txt", false, Game() / "escape.txt"},
      {"sub\\..\\..\\escape.txt", false, Game() / "escape.txt"},
      {(Root() / "outside" / "abs.txt").string(), false, Root() / "outside" / "abs.txt"},
      {"link\\through.txt", false, Root() / "outside" / "through.txt"},
      {"C:\\windows.txt", false, Save() / "C:" / "windows.txt"},
      {"nofolder\\x.txt", false, Save() / "nofolder" / "x.txt"},
  };
  for (const auto& k : cases) {
    Program p;
    p.call("text_file_save", 1, {p.text(k.name), p.text("x")});
    p.end();
    ScriptMachine m(p);
    m.Run();
    // The text is the single byte "x", so a successful write answers 1.
    EXPECT_EQ(m.reg(1), k.written ? 1 : 0) << k.name;
    EXPECT_EQ(fs::exists(k.where), k.written) << k.name;
    EXPECT_EQ(m.log().has("file name refused"), !k.written) << k.name;
  }
  // Deleting and renaming follow the same rule.
  Put(Root() / "outside" / "victim.txt", "keep");
  Program p;
  p.call("remove_file", 1, {p.text("..\\..\\outside\\victim.txt")});
  // plain.txt was written by the first case of the table, so the source is fine and only the
  // target is left as the reason to refuse.
  p.call("rename_file", 2, {p.text("plain.txt"), p.text("..\\moved.txt")});
  // The same outside file as in the first call, now reached through the link instead of through
  // "..".
  p.call("remove_file", 3, {p.text("link\\victim.txt")});
  p.end();
  ScriptMachine m(p);
  m.Run();
  EXPECT_EQ(m.reg(1), 0);
  EXPECT_EQ(m.reg(2), 0);
  EXPECT_EQ(m.reg(3), 0);
  EXPECT_TRUE(fs::exists(Root() / "outside" / "victim.txt"));
  EXPECT_TRUE(fs::exists(Save() / "plain.txt"));
  EXPECT_FALSE(fs::exists(Game() / "moved.txt"));
  // Removes the link itself and not the folder it leads to. The save folder is shared by all the
  // tests here.
  fs::remove(Save() / "link");
}

TEST_F(FileCommands, RemoveAndRename) {
  Put(Save() / "one.txt", "1");
  Put(Save() / "taken.txt", "t");
  fs::remove(Save() / "two.txt");
  Program p;
  // The order matters: one.txt becomes two.txt, the refused second rename leaves two.txt in place,
  // the first remove deletes it and the second finds nothing.
  p.call("rename_file", 1, {p.text("one.txt"), p.text("two.txt")});
  p.call("rename_file", 2, {p.text("two.txt"), p.text("taken.txt")});  // never over a file
  p.call("remove_file", 3, {p.text("two.txt")});
  p.call("remove_file", 4, {p.text("two.txt")});
  p.call("remove_file", 5, {p.text("sub")});  // a folder is no file
  p.end();
  ScriptMachine m(p);
  m.Run();
  EXPECT_EQ(m.reg(1), 1);
  EXPECT_EQ(m.reg(2), 0);
  EXPECT_EQ(m.reg(3), 1);
  EXPECT_EQ(m.reg(4), 0);
  EXPECT_EQ(m.reg(5), 0);
  EXPECT_FALSE(fs::exists(Save() / "two.txt"));
  EXPECT_EQ(Get(Save() / "taken.txt"), "t");
  EXPECT_TRUE(fs::is_directory(Save() / "sub"));
  EXPECT_TRUE(m.log().has("Rename one.txt two.txt"));
  EXPECT_TRUE(m.log().has("Can't Rename two.txt taken.txt"));
  EXPECT_TRUE(m.log().has("Delete two.txt"));
  EXPECT_TRUE(m.log().has("Can't Delete two.txt"));
}

TEST_F(FileCommands, TruncateAndAppendLines) {
  Put(Save() / "log.txt", "old");
  Program p;
  // truncate_file and append_set_file want a string variable, so the name is first copied into
  // one.
  p.call("strcpy", 0, {strvar(2), p.text("log.txt"), imm(-1)});
  p.call("truncate_file", 1, {strvar(2)});
  // No append_set_file has run yet, but the line still lands in log.txt: truncate_file also makes
  // its file the append path.
  p.call("append_file", 2, {p.text("first")});
  p.call("append_set_file", 3, {strvar(2)});
  p.call("append_file", 4, {p.text("second")});
  p.end();
  ScriptMachine m(p);
  m.Run();
  // "old" is gone, and each append ends its line with CR LF.
  EXPECT_EQ(Get(Save() / "log.txt"), "first\r\nsecond\r\n");
  EXPECT_EQ(m.reg(2), 1);
  EXPECT_EQ(m.reg(4), 1);
  EXPECT_TRUE(m.log().has("[5]append_file first"));
  EXPECT_FALSE(InternalError(m));
}

TEST_F(FileCommands, PathCommandsRefuseAnotherTypeOfOperand) {
  const struct {
    const char* command;
    const char* error;
  } cases[] = {
      {"truncate_file", "truncate_file 引数がstring型ではありません"},
      {"append_set_file", "append_set_file 引数がstring型ではありません"},
  };
  for (const auto& k : cases) {
    Program p;
    // A plain number where a string variable is expected. The logged text says that the argument
    // is not of string type.
    p.call(k.command, 1, {imm(3)});
    p.end();
    ScriptMachine m(p);
    m.ctx()->registers[1] = 7;
    m.Run();
    EXPECT_EQ(m.reg(1), 0) << k.command;
    EXPECT_TRUE(m.log().has(k.error)) << k.command;
    EXPECT_TRUE(InternalError(m)) << k.command;
  }
}

TEST_F(FileCommands, FolderQueries) {
  Program p;
  p.call("get_save_folder", 1, {strvar(1)});
  p.call("get_exe_folder", 2, {strvar(2)});
  p.call("get_temp_folder", 3, {strvar(3)});
  // The last three calls pass a number instead of a string variable and must answer 0.
  p.call("get_temp_folder", 4, {imm(3)});
  p.call("get_save_folder", 5, {imm(0)});
  p.call("get_exe_folder", 6, {imm(0)});
  p.end();
  ScriptMachine m(p);
  m.Run();
  EXPECT_EQ(m.reg(1), 1);
  EXPECT_EQ(m.reg(2), 1);
  EXPECT_EQ(m.reg(3), 1);
  EXPECT_STREQ(m.ctx()->stringVariables[1], AdvSaveFolderPath);
  EXPECT_STREQ(m.ctx()->stringVariables[2], adv::os::module_folder().c_str());
  const std::string temp = m.ctx()->stringVariables[3];
  EXPECT_FALSE(temp.empty());
  EXPECT_NE(temp.back(), '/');
  EXPECT_TRUE(fs::is_directory(temp));
  for (int r = 4; r <= 6; ++r) EXPECT_EQ(m.reg(r), 0) << r;
  EXPECT_TRUE(m.log().has("Get Temp Folder : string型以外の型を指定しました。"));
  EXPECT_TRUE(m.log().has("Get Save Folder : string型以外の型を指定しました。"));
  EXPECT_TRUE(m.log().has("Get Exe Folder : string型以外の型を指定しました。"));
  // Unlike truncate_file and append_set_file, the folder queries log a wrong operand type without
  // raising an internal error.
  EXPECT_FALSE(InternalError(m));
}

TEST_F(FileCommands, ExistenceAndSizes) {
  Put(Game() / "data.bin", "12345");
  Put(Save() / "saved.bin", "ab");
  // Relative names are looked up from the game folder, and a pattern may match a folder. A file
  // answers 0. So do /etc and "..", although they exist, because they lie outside the game folder.
  const struct {
    std::string path;
    int32_t dir;
  } dirs[] = {
      {"save", 1},
      {"sa*", 1},
      {"data.bin", 0},
      {"missing", 0},
      {Save().string(), 1},
      {"/etc", 0},
      {"..", 0},
  };
  for (const auto& k : dirs) {
    Program p;
    p.call("dir_exist", 1, {p.text(k.path)});
    p.end();
    ScriptMachine m(p);
    m.Run();
    EXPECT_EQ(m.reg(1), k.dir) << k.path;
  }
  Program p;
  p.call("file_exist", 1, {p.text("data.bin")});
  p.call("file_exist", 2, {p.text("missing.bin")});
  p.call("file_size", 3, {strvar(0)});
  p.call("file_size", 4, {strvar(1)});
  // A name of 260 characters is over the length dir_exist takes: it logs the size error and
  // answers 0.
  p.call("dir_exist", 5, {p.text(std::string(260, 'a'))});
  p.end();
  ScriptMachine m(p);
  // The names are put straight into the machine's string variables, so this must happen before
  // Run().
  std::strcpy(m.ctx()->stringVariables[0], "data.bin");
  std::strcpy(m.ctx()->stringVariables[1], "nothing.bin");
  m.ctx()->registers[5] = 7;
  m.Run();
  EXPECT_EQ(m.reg(1), 1);
  EXPECT_EQ(m.reg(2), 0);
  EXPECT_EQ(m.reg(3), 5);
  // A missing file answers -1, which keeps it apart from an empty file of size 0.
  EXPECT_EQ(m.reg(4), -1);
  EXPECT_EQ(m.reg(5), 0);
  EXPECT_TRUE(m.log().has("[1] file_exist data.bin"));
  EXPECT_TRUE(m.log().has("dir_exist: param size over"));
  EXPECT_TRUE(InternalError(m));
}

// Nothing but a web address is opened; a game file is refused (no program is started for it).
TEST_F(FileCommands, AppExecOpensOnlyWebAddresses) {
  Program p;
  p.call("app_exec", 0, {p.file("MANUAL.PDF")});
  p.end();
  ScriptMachine m(p);
  m.Run();
  // The call is logged first and the refusal after it. The log is all this test looks at.
  EXPECT_TRUE(m.log().has("app_exec  MANUAL.PDF"));
  EXPECT_TRUE(m.log().has("app_exec refused [MANUAL.PDF]"));
}

}  // namespace
