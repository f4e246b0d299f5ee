// Group 0x12: access marks of game files, message boxes and the file dialogs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "advasm/program.h"
#include "core/access_data.h"
#include "core/context.h"
#include "core/sjis_text.h"
#include "core/system_data.h"
#include "core/task_data.h"
#include "kuv/core/options.h"
#include "os/config.h"
#include "support/engine_machine.h"

namespace {

using advasm::imm;
using advasm::none;
using advasm::Program;
using advasm::strvar;
using advtest::ScriptMachine;

// The flag tables and entry list that the first step makes from system.dat and access.dat.
class AccessTables {
 public:
  // Lends the task data 16 zeroed flag bytes and a list owned by this object. Build it after the
  // machine and before Run. The task data keeps the address of list_, so the object must stay in
  // place and must not be copied.
  explicit AccessTables(AdvTaskData* data) : data_(data) {
    data->tables.lpAccessFlags = static_cast<uint8_t*>(std::calloc(16, 1));
    data->tables.dwAccessFlagsSize = 16;
    data->tables.lpEntryFileList = &list_;
  }
  // Declared after the machine, this object is destroyed first, while the task data still exists.
  // The pointers and the size are reset so that the machine's own teardown finds no freed table or
  // dead list.
  ~AccessTables() {
    std::free(data_->tables.lpAccessFlags);
    data_->tables.lpAccessFlags = nullptr;
    data_->tables.dwAccessFlagsSize = 0;
    data_->tables.lpEntryFileList = nullptr;
  }
  AdvEntryFileList& list() { return list_; }

 private:
  AdvTaskData* data_;
  AdvEntryFileList list_;
};

// The mark sequence on a File.dat file and on a name outside File.dat; get_access reads the bits
// after each step (registered 1, new 2).
TEST(AccessCommands, MarksOfFilesAndListedNames) {
  Program p;
  const auto file = p.file("BG01");
  p.file("BG02");
  const auto steps = {"entry_access", "entry_access", "update_access", "clear_access", "entry_access"};
  // r runs on through both loops: registers 1 to 5 take the file's results, 6 to 10 those of the
  // listed name, and 11 the lookup of record 1000.
  int r = 1;
  for (const char* command : steps) {
    p.call(command, 0, {file});
    // A file number goes into one of the leading operands, while a name goes into the fourth, as
    // in the second loop; none() leaves the others out.
    p.call("get_access", r++, {file, none(), none(), none(), none(), none(), none(), none()});
  }
  p.call("strcpy", 0, {strvar(0), p.text("extra.png"), imm(-1)});
  for (const char* command : steps) {
    p.call(command, 0, {strvar(0)});
    p.call("get_access", r++, {none(), none(), none(), strvar(0), none(), none(), none(), none()});
  }
  p.call("strcpy", 0, {strvar(1), p.text("nowhere.png"), imm(-1)});
  p.call("update_access", 0, {strvar(1)});  // a name in neither
  p.call("get_access", r++, {imm(1000), none(), none(), none(), none(), none(), none(), none()});
  p.end();
  ScriptMachine m(p);
  AccessTables tables(m.data());
  m.Run();
  // Step by step for the file: registering gives 1 + 2 = 3, registering again changes nothing, the
  // update drops the new bit and leaves 1, the clear gives 0, and the last registration gives 3
  // again.
  const int32_t want[] = {3, 3, 1, 0, 3,   // File.dat: a cleared file counts as new again
                          3, 3, 1, 0, 0,   // the list entry stays at 0 after clear_access
                          0};              // a record number past File.dat reads nothing
  for (int i = 0; i < 11; ++i) EXPECT_EQ(m.reg(1 + i), want[i]) << i;
  // Three entry_access calls on the same name leave a single entry, and updating the unknown name
  // adds none.
  ASSERT_EQ(tables.list().size(), 1u);
  // The name was given as extra.png: it is stored in capitals, and the log lines below show the
  // same form.
  EXPECT_STREQ(tables.list().entries().front().szFileName, "EXTRA.PNG");
  EXPECT_TRUE(m.log().has("update_access " + std::to_string(p.file_number("BG01"))));
  EXPECT_TRUE(m.log().has("update_access 'EXTRA.PNG'"));
  EXPECT_TRUE(m.log().has("update_access entry not file 'NOWHERE.PNG'"));
  EXPECT_EQ(m.ctx()->stackDepth, 0);
}

TEST(AccessCommands, GetAccessOrsEveryOperand) {
  Program p;
  const auto a = p.file("A");
  const auto b = p.file("B");
  p.call("entry_access", 0, {a});
  p.call("entry_access", 0, {b});
  p.call("update_access", 0, {b});
  // b stands in the second operand with the first left out, so an empty operand must neither end
  // the search nor add bits.
  p.call("get_access", 1, {none(), b, none(), none(), none(), none(), none(), none()});
  p.call("get_access", 2, {a, b, none(), none(), none(), none(), none(), none()});
  p.end();
  ScriptMachine m(p);
  AccessTables tables(m.data());
  m.Run();
  EXPECT_EQ(m.reg(1), 1);
  // a is still registered and new (3), b was updated (1), and 3 | 1 = 3. Register 1 holds b's 1
  // alone, which shows that the new bit here comes from a.
  EXPECT_EQ(m.reg(2), 3);
}

TEST(DialogCommands, MessageBoxExPassesTheTypeAndGivesTheButton) {
  std::vector<std::string> lines;
  // The sink holds a reference to lines, so it must be taken out before that vector goes away.
  adv::os::set_log_sink([&](int, const std::string& line) { lines.push_back(line); });
  Program p;
  p.call("messagebox_ex", 1, {p.text("Quit?"), p.text("caption"), imm(0x4 | 0x100)});  // yes/no, second default
  p.end();
  {
    ScriptMachine m(p);
    m.Run();
    // Nobody can press a button here, so the box answers with its default. 0x100 makes that the
    // second of yes and no, which is 7; yes would be 6.
    EXPECT_EQ(m.reg(1), 7);  // no
  }
  // Done before the assertion below, which may leave the test early and would otherwise let later
  // log lines reach a destroyed vector.
  adv::os::set_log_sink(nullptr);
  // Exactly one line: the box is logged once, and the machine, already destroyed by now, added
  // nothing of its own.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("\"caption\" \"Quit?\""), std::string::npos) << lines[0];
}

// Headless, a dialog takes the next --file value, and is cancelled when none is left; every
// dialog is logged.
TEST(DialogCommands, FileDialogs) {
  Program p;
  p.call("open_file_dialog", 1, {p.text("txt"), p.text("Open"), p.text("a.txt"), imm(0), imm(5)});
  p.call("get_file_dialog_path", 0, {strvar(4)});
  // The yield splits the script into two runs, so the list of files can be changed between the two
  // dialogs.
  p.call("set_title", 0, {none()});
  p.call("save_file_dialog", 2, {p.text("png"), p.text("Save"), none(), imm(0), imm(0)});
  p.call("get_file_dialog_path", 0, {strvar(5)});
  // Neither operand names a usable string variable: 16 is out of range and 3 is a plain number.
  // Each is refused with its own log line, hence the count of 2 below.
  p.call("get_file_dialog_path", 0, {strvar(16)});
  p.call("get_file_dialog_path", 0, {imm(3)});
  p.end();
  ScriptMachine m(p);
  // Old text shows that a cancelled dialog empties the path: the variable must be overwritten with
  // "" and not just left alone.
  std::strcpy(m.ctx()->stringVariables[4], "stale");
  m.Run();
  // Set only after the first run, so the open dialog finds no file and is cancelled, while the
  // save dialog takes this one.
  kuv::options().files = {"/home/player/picture.png"};
  m.Run();
  // The options are shared by the whole process; clearing them keeps the path from answering a
  // dialog in a later test.
  kuv::options().files.clear();
  EXPECT_EQ(m.reg(1), 0);
  EXPECT_STREQ(m.ctx()->stringVariables[4], "");
  EXPECT_EQ(m.reg(2), 1);
  EXPECT_STREQ(m.ctx()->stringVariables[5], "/home/player/picture.png");
  EXPECT_EQ(m.log().count("文字列の番号が異常です"), 2);
  const std::vector<std::string> lines = m.log().lines();
  std::vector<std::string> dialogs;
  for (const std::string& line : lines)
    if (line.rfind("file dialog ", 0) == 0) dialogs.push_back(line);
  // The dialogs are indexed in the order they were shown: 0 is the open dialog of the first run, 1
  // the save dialog of the second.
  ASSERT_EQ(dialogs.size(), 2u);
  // The script passes only the extension "txt"; the command builds the filter from it as
  // description and pattern pairs parted by |, and adds a second pair for all files.
  const std::string open_filter = "\"txtファイル(*.txt)|*.txt|全てのファイル(*.*)|*.*\"";
  EXPECT_EQ(dialogs[0].rfind("file dialog open \"Open\"", 0), 0u) << dialogs[0];
  EXPECT_NE(dialogs[0].find("\"a.txt\""), std::string::npos) << dialogs[0];
  EXPECT_NE(dialogs[0].find(open_filter), std::string::npos) << dialogs[0];
  EXPECT_NE(dialogs[0].find("-> cancelled"), std::string::npos) << dialogs[0];
  EXPECT_EQ(dialogs[1].rfind("file dialog save \"Save\"", 0), 0u) << dialogs[1];
  EXPECT_NE(dialogs[1].find("-> /home/player/picture.png"), std::string::npos) << dialogs[1];
}

}  // namespace
