// The open and save dialogs: what a headless run answers, the chosen file as the one path
// outside the game and save folders a script may use until the next dialog, and a chooser that
// cannot start.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "advasm/program.h"
#include "core/context.h"
#include "kuv/backend/gtk/file_chooser.h"
#include "kuv/core/options.h"
#include "kuv/render/codec.h"
#include "os/folders.h"
#include "platform/file.h"
#include "save/save_folder.h"
#include "support/engine_machine.h"
#include "support/graphics_files.h"
#include "support/graphics_run.h"

namespace {

namespace fs = std::filesystem;
using advasm::imm;
using advasm::none;
using advasm::Program;
using advasm::strvar;
using advtest::ScriptMachine;

// A file that cannot be opened reads as an empty string.
std::string Get(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string CurrentFolder() {
  char cwd[PATH_MAX];
  // The result is copied into the string before the local buffer goes away. If getcwd fails the
  // answer is empty.
  return getcwd(cwd, sizeof cwd) ? cwd : "";
}

// One dialog answered by --file values: its result and the path the script then reads.
TEST(FileDialogs, HeadlessAnswers) {
  // 5 + 520 + 4 = 529 bytes, over the limit of 515 named in the log.
  const std::string long_path = "/tmp/" + std::string(520, 'a') + ".txt";
  // A relative answer is completed from the working folder of the process, not from the game
  // folder. The script's "txt" is added only by the save dialog and only to a name without an
  // extension: report becomes report.txt, while report.dat stays. A path that cannot be turned
  // into Shift-JIS or is too long counts as no choice, with result 0 and an empty path.
  const struct {
    const char* name;
    bool save;
    std::vector<std::string> files;
    int32_t result;
    std::string path;
    const char* logged;
  } cases[] = {
      {"an absolute path", false, {"/tmp/a/notes.txt"}, 1, "/tmp/a/notes.txt", "-> /tmp/a/notes.txt"},
      {"a relative path", false, {"rel/x.txt"}, 1, CurrentFolder() + "/rel/x.txt", "-> /"},
      {"a saved name gets the extension", true, {"/tmp/a/report"}, 1, "/tmp/a/report.txt", "-> /tmp/a/report.txt"},
      {"an opened name does not", false, {"/tmp/a/report"}, 1, "/tmp/a/report", "-> /tmp/a/report"},
      {"a saved name with one keeps it", true, {"/tmp/a/report.dat"}, 1, "/tmp/a/report.dat", "-> /tmp/a/report.dat"},
      {"no Shift-JIS form", false, {"/tmp/\xF0\x9F\x98\x80.txt"}, 0, "", "the chosen path has no Shift-JIS form"},
      {"too long", true, {long_path}, 0, "", "the chosen path is longer than 515 bytes"},
      {"nothing left", false, {}, 0, "", "-> cancelled"},
  };
  for (const auto& c : cases) {
    Program p;
    p.call(c.save ? "save_file_dialog" : "open_file_dialog", 1,
           {p.text("txt"), p.text("Title"), none(), imm(0), imm(0)});
    // Asked for after failed dialogs too, to show that the script then gets an empty path.
    p.call("get_file_dialog_path", 0, {strvar(0)});
    p.end();
    ScriptMachine m(p);
    // These values stand in for the player. The list is process-wide, so it is cleared after the
    // run and no answer is left for a later dialog.
    kuv::options().files = c.files;
    m.Run();
    kuv::options().files.clear();
    EXPECT_EQ(m.reg(1), c.result) << c.name;
    EXPECT_EQ(std::string(m.ctx()->stringVariables[0]), c.path) << c.name;
    EXPECT_TRUE(m.log().has(c.logged)) << c.name;
  }
}

// Two answers for two dialogs, in turn.
TEST(FileDialogs, AnswersAreTakenInTurn) {
  Program p;
  p.call("open_file_dialog", 1, {p.text("txt"), p.text("First"), none(), imm(0), imm(0)});
  p.call("get_file_dialog_path", 0, {strvar(0)});
  p.call("save_file_dialog", 2, {p.text("txt"), p.text("Second"), none(), imm(0), imm(0)});
  p.call("get_file_dialog_path", 0, {strvar(1)});
  // Only two answers are given, so the third dialog is cancelled and answers 0.
  p.call("open_file_dialog", 3, {p.text("txt"), p.text("Third"), none(), imm(0), imm(0)});
  p.end();
  ScriptMachine m(p);
  kuv::options().files = {"/tmp/one.txt", "/tmp/two.txt"};
  m.Run();
  // An answer leaves the list when a dialog takes it.
  EXPECT_TRUE(kuv::options().files.empty());
  EXPECT_EQ(m.reg(1), 1);
  EXPECT_STREQ(m.ctx()->stringVariables[0], "/tmp/one.txt");
  EXPECT_EQ(m.reg(2), 1);
  EXPECT_STREQ(m.ctx()->stringVariables[1], "/tmp/two.txt");
  EXPECT_EQ(m.reg(3), 0);
}

// A game folder, its save folder and a folder outside both where the player picks files.
class ChosenFile : public ::testing::Test {
 protected:
  // The test framework builds a new fixture for each test, so each one gets its own folders. As in
  // the engine, the save folder has to be set in the global buffer, the os folder code and the
  // file layer together.
  void SetUp() override {
    fs::create_directories(root_.path() / "game" / "save");
    fs::create_directories(outside() / "sub");
    kuv::options().game_folder = (root_.path() / "game").string();
    std::snprintf(AdvSaveFolderPath, sizeof AdvSaveFolderPath, "%s", (root_.path() / "game" / "save").c_str());
    adv::os::set_save_folder(AdvSaveFolderPath);
    KuvFileSetSaveFolder(AdvSaveFolderPath);
    std::ofstream(outside() / "present.txt") << "present";
  }
  // Both values are process-wide and would outlive the fixture and its folder.
  void TearDown() override {
    kuv::options().files.clear();
    AdvSaveFolderPath[0] = 0;
  }
  fs::path outside() const { return root_.path() / "outside"; }
  // Joining does not tidy the name, so "sub/../chosen.txt" reaches the script with its ".." still
  // in it.
  std::string at(const std::string& name) const { return (outside() / name).string(); }

  advtest::TempFolder root_;
};

// Written and read by the script while it is the chosen one; no other path outside, not the
// same file under another spelling, and not after the next dialog.
TEST_F(ChosenFile, AloneAndOnlyUntilTheNextDialog) {
  Program p;
  p.call("save_file_dialog", 0, {p.text("txt"), p.text("Save"), none(), imm(0), imm(0)});
  p.call("get_file_dialog_path", 0, {strvar(0)});
  p.call("text_file_save", 1, {strvar(0), p.text("hello")});
  p.call("file_exist", 2, {strvar(0)});
  p.call("text_file_save", 3, {p.text(at("other.txt")), p.text("no")});
  // present.txt really exists, so an answer of 0 means the path was refused, not that nothing was
  // found.
  p.call("file_exist", 4, {p.text(at("present.txt"))});
  p.call("text_file_save", 5, {p.text(at("CHOSEN.txt")), p.text("no")});
  // Leads to the chosen file itself, through the existing folder sub. It is still refused, because
  // the path must be spelled as it was chosen.
  p.call("text_file_save", 6, {p.text(at("sub/../chosen.txt")), p.text("no")});
  // The one answer is already used, so this dialog is cancelled. Even so it ends the right to use
  // the earlier file.
  p.call("open_file_dialog", 0, {p.text("txt"), p.text("Open"), none(), imm(0), imm(0)});  // cancelled
  // Variable 0 still holds the old path. Keeping the text does not keep the permission.
  p.call("text_file_save", 7, {strvar(0), p.text("again")});
  p.call("file_exist", 8, {strvar(0)});
  p.end();
  ScriptMachine m(p);
  kuv::options().files = {at("chosen.txt")};
  m.Run();
  EXPECT_STREQ(m.ctx()->stringVariables[0], at("chosen.txt").c_str());
  // Writing "hello" answers its 5 bytes and the file then exists, which gives 1. The other six
  // calls answer 0.
  const int32_t want[] = {5, 1, 0, 0, 0, 0, 0, 0};
  for (int r = 1; r <= 8; ++r) EXPECT_EQ(m.reg(r), want[r - 1]) << r;
  // text_file_save appends, so exactly "hello" also shows that neither "no" nor "again" reached
  // the file.
  EXPECT_EQ(Get(outside() / "chosen.txt"), "hello");
  EXPECT_FALSE(fs::exists(outside() / "other.txt"));
  EXPECT_FALSE(fs::exists(outside() / "CHOSEN.txt"));
  EXPECT_TRUE(m.log().has("file name refused"));
}

// A new file whose name exists only in another case is another file: it is not written.
TEST_F(ChosenFile, ANewNameIsNotAnotherFilesCase) {
  std::ofstream(outside() / "notes.txt") << "kept";
  Program p;
  p.call("save_file_dialog", 0, {p.text("txt"), p.text("Save"), none(), imm(0), imm(0)});
  p.call("get_file_dialog_path", 0, {strvar(0)});
  p.call("text_file_save", 1, {strvar(0), p.text("new")});
  p.end();
  ScriptMachine m(p);
  // Differs from the file on disk only in its first letter.
  kuv::options().files = {at("Notes.txt")};
  m.Run();
  EXPECT_EQ(m.reg(1), 0);
  // Neither replaced nor added to.
  EXPECT_EQ(Get(outside() / "notes.txt"), "kept");
}

// The platform's own reads and writes: a layer saved into the chosen file and a picture loaded
// from the next one.
TEST(ChosenPicture, SavedToAndLoadedFromTheChosenFiles) {
  advtest::TempFolder outside;
  const std::string saved = (outside.path() / "shot.png").string();
  const std::string loaded = (outside.path() / "green.png").string();
  // Opaque green, to be told apart from the opaque red of RED.png.
  advtest::WritePng(outside.path() / "green.png", 2, 2, [](int, int) { return 0xFF00FF00u; });
  advasm::Program p;
  p.call("sp_set_ex", 0, {p.file("RED"), imm(0), imm(0), imm(0), imm(0)});
  p.call("run", 0, {imm(0), imm(0), imm(0)});
  p.call("save_file_dialog", 0, {p.text("png"), p.text("Save"), none(), imm(0), imm(0)});
  p.call("get_file_dialog_path", 0, {strvar(0)});
  p.call("save_png", 0, {imm(0), strvar(0)});
  // At this point the chosen file is shot.png, so green.png is refused although it exists.
  p.call("load_file", 0, {imm(1), p.text(loaded)});  // not chosen yet
  p.call("open_file_dialog", 0, {p.text("png"), p.text("Open"), none(), imm(0), imm(0)});
  p.call("get_file_dialog_path", 0, {strvar(1)});
  // Layer 1 starts out red, so green in it later can only come from load_file.
  p.call("sp_set_ex", 0, {p.file("RED"), imm(1), imm(0), imm(0), imm(0)});
  p.call("run", 0, {imm(0), imm(0), imm(0)});
  p.call("load_file", 0, {imm(1), strvar(1)});
  // Written into the save folder so that the test can read back what layer 1 holds.
  p.call("save_png", 0, {imm(1), p.text("after.png")});
  // The same call that worked before the second dialog. Now green.png is the chosen file and
  // shot.png is refused.
  p.call("save_png", 0, {imm(0), strvar(0)});  // no longer the chosen one
  // The script loops here and does not end by itself; the run is bounded by the test.
  advasm::Label idle = p.label_here();
  p.call("run", 0, {imm(0), imm(0), imm(0)});
  p.jmp(idle);
  advtest::PictureGame game(p);
  advtest::WritePng(game.game() / "RED.png", 2, 2, [](int, int) { return 0xFFFF0000u; });
  // The answers are in the order of the dialogs: the save dialog takes the first, the open dialog
  // the second.
  const advtest::PictureRunResult run = game.Run(5, 16, 16, {}, {saved, loaded});
  ASSERT_EQ(run.started, 1);
  EXPECT_TRUE(run.has("Save Png 0, " + saved));
  EXPECT_TRUE(run.has("Can't Load File 1, " + loaded));
  EXPECT_TRUE(run.has("Load File 1, " + loaded));
  EXPECT_TRUE(run.has("Can't Save Png 0, " + saved));
  // A PNG file starts with one non-text byte followed by these three letters.
  EXPECT_EQ(Get(saved).substr(1, 3), "PNG");
  // In this game the save folder lies beside the game folder, not inside it as in ChosenFile.
  const fs::path save = game.game().parent_path() / "save";
  std::ifstream after(save / "after.png", std::ios::binary);
  // The extra parentheses keep this from being read as a function declaration.
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(after)), {});
  kuv::render::Image image;
  std::string error;
  // Stops the test on failure, since the next check reads a pixel of the decoded image.
  ASSERT_TRUE(kuv::render::decode_image(bytes.data(), bytes.size(), false, image, error)) << error;
  EXPECT_EQ(image.pixels[0], 0xFF00FF00u);
}

// Without a display GTK cannot start: the chooser says so and nothing is chosen.
TEST(FileChooser, CancelledWhenGtkCannotStart) {
  const char* display = std::getenv("DISPLAY");
  // Copied at once, because setenv may invalidate the pointer getenv returned. After that, display
  // is only tested for null.
  const std::string saved = display ? display : "";
  setenv("DISPLAY", ":987654", 1);
  // Otherwise GTK could start on Wayland in spite of the unusable DISPLAY.
  unsetenv("WAYLAND_DISPLAY");
  kuv::FileChooserRequest request;
  request.title = "Open";
  // Filled beforehand to show that a failed call empties the path and does not leave an old one
  // behind.
  std::string chosen = "stale", error;
  EXPECT_FALSE(kuv::gtk_choose_file(request, &chosen, &error));
  EXPECT_TRUE(chosen.empty());
  EXPECT_NE(error.find("GTK cannot start"), std::string::npos) << error;
  // Puts DISPLAY back for later tests, and removes it if it was not set, which is not the same as
  // setting it empty.
  if (display)
    setenv("DISPLAY", saved.c_str(), 1);
  else
    unsetenv("DISPLAY");
}

}  // namespace
