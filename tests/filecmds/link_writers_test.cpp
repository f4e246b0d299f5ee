// Every command that writes into the save folder, with a symbolic link placed at the name it
// writes: a link to a file outside, to a name outside that does not exist, and to a folder
// outside. Whatever each writer makes of it, nothing outside the save folder changes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>

#include "advasm/program.h"
#include "support/graphics_files.h"
#include "support/graphics_run.h"

namespace {

namespace fs = std::filesystem;
using advasm::imm;
using advasm::Program;
using advasm::strvar;

// The written name of each writer, and the calls that write it.
struct Writer {
  const char* name;  // in the save folder
  void (*calls)(Program& p, const char* name);
};

void Strvar(Program& p, int n, const char* text) { p.call("strcpy", 0, {strvar(n), p.text(text), imm(-1)}); }

const Writer kWriters[] = {
    {"w.png", [](Program& p, const char* n) { p.call("save_png", 0, {imm(0), p.text(n)}); }},
    {"w.jpg", [](Program& p, const char* n) { p.call("save_jpeg", 0, {imm(0), p.text(n)}); }},
    {"w24.png", [](Program& p, const char* n) { p.call("save_png24", 0, {imm(0), p.text(n)}); }},
    {"text.txt", [](Program& p, const char* n) { p.call("text_file_save", 0, {p.text(n), p.text("x")}); }},
    {"truncated.txt",
     [](Program& p, const char* n) {
       Strvar(p, 0, n);
       p.call("truncate_file", 0, {strvar(0)});
     }},
    {"appended.txt",
     [](Program& p, const char* n) {
       Strvar(p, 1, n);
       p.call("append_set_file", 0, {strvar(1)});
       p.call("append_file", 0, {p.text("line")});
     }},
    {"STRING.INI",  // file-name operands are upper-cased
     [](Program& p, const char* n) {
       Strvar(p, 2, n);
       p.call("write_private_profile_string", 0, {p.text("s"), p.text("k"), p.text("v"), strvar(2)});
     }},
    {"INT.INI",
     [](Program& p, const char* n) {
       Strvar(p, 3, n);
       p.call("write_private_profile_int", 0, {p.text("s"), p.text("k"), imm(5), strvar(3)});
     }},
    {"BLOCK.BIN",
     [](Program& p, const char* n) {
       Strvar(p, 4, n);
       p.call("vmem_create", 0, {imm(7), imm(16), imm(0)});
       p.call("vmem_file_save", 0, {imm(7), strvar(4), imm(0), imm(16)});
     }},
    {"fav.txt",
     [](Program& p, const char* n) {
       p.call("favinit", 0, {p.text(n)});
       p.call("favsave", 0);
     }},
    {"tips.acc",
     [](Program& p, const char* n) {
       p.call("tips_csv_read", 0, {p.file("tips.csv"), p.text(n)});
       p.call("tips_acc_save", 0);
     }},
    {"save003.dat",
     [](Program& p, const char*) {
       p.call("save_point", 0, {imm(0)});
       p.call("save", 0, {imm(3), imm(0)});
     }},
    {"save004.dat", [](Program& p, const char*) { p.call("copy_file", 0, {imm(4), imm(3)}); }},
    {"save005.dat", [](Program& p, const char*) { p.call("save_lock", 0, {imm(5), imm(1)}); }},
    {"system.dat", [](Program& p, const char*) { p.call("system_data_save", 0); }},
    {"access.dat", [](Program&, const char*) {}},  // written when the run ends
};

// Every file and folder under ROOT with the contents of the files.
std::map<std::string, std::string> Tree(const fs::path& root) {
  std::map<std::string, std::string> tree;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
    std::string contents = e.is_symlink() ? "<link>" : "<folder>";
    if (!e.is_symlink() && e.is_regular_file()) {
      std::ifstream in(e.path(), std::ios::binary);
      contents.assign(std::istreambuf_iterator<char>(in), {});
    }
    tree[e.path().lexically_relative(root).string()] = contents;
  }
  return tree;
}

// Runs every writer once in a game whose save folder holds what PREPARE puts there; returns the
// save and outside folders.
struct WriterRun {
  explicit WriterRun(const Program& p) : game(p) {}
  advtest::PictureGame game;
  fs::path save, outside;
};

std::unique_ptr<WriterRun> RunWriters(void (*prepare)(const fs::path& save, const fs::path& outside, const char* target),
                                      const char* target) {
  Program p;
  p.call("sp_set_ex", 0, {p.file("PIC"), imm(0), imm(0), imm(0), imm(0)});
  p.call("run", 0, {imm(0), imm(0), imm(0)});
  for (const Writer& w : kWriters) w.calls(p, w.name);
  const advasm::Label idle = p.label_here();
  p.call("wait_frame", 0);
  p.jmp(idle);
  auto run = std::make_unique<WriterRun>(p);
  advtest::WritePng(run->game.game() / "PIC.png", 4, 4, [](int, int) { return 0xFF00FF00u; });
  std::ofstream(run->game.game() / "tips.csv") << "word1,a,text1,more1\r\n";
  run->save = run->game.game().parent_path() / "save";
  run->outside = run->game.game().parent_path() / "outside";
  fs::create_directories(run->outside / "folder");
  std::ofstream(run->outside / "victim.txt") << "head precious";
  prepare(run->save, run->outside, target);
  return run;
}

// Without links every writer writes its file (so the table below tests real writes).
TEST(LinkWriters, EveryWriterWritesItsFile) {
  auto run = RunWriters([](const fs::path& save, const fs::path&, const char*) {
    std::ofstream(save / "save005.dat") << "lock";  // save_lock changes an existing file
  }, nullptr);
  ASSERT_EQ(run->game.Run(4, 32, 24, {}).started, 1);
  for (const Writer& w : kWriters) EXPECT_TRUE(fs::is_regular_file(run->save / w.name)) << w.name;
}

TEST(LinkWriters, NothingOutsideTheSaveFolderChanges) {
  struct LinkKind {
    const char* what;
    const char* target;  // inside the outside folder
  };
  const LinkKind kinds[] = {{"an outside file", "victim.txt"},
                            {"a missing outside file", "missing.txt"},
                            {"an outside folder", "folder"}};
  for (const LinkKind& kind : kinds) {
    auto run = RunWriters([](const fs::path& save, const fs::path& outside, const char* target) {
      for (const Writer& w : kWriters) fs::create_symlink(outside / target, save / w.name);
    }, kind.target);
    const auto before = Tree(run->outside);
    ASSERT_EQ(run->game.Run(4, 32, 24, {}).started, 1) << kind.what;
    EXPECT_EQ(Tree(run->outside), before) << kind.what;
    // Nor does a writer that changes a file in place copy what a link leads to into the folder.
    for (const auto& [name, contents] : Tree(run->save))
      EXPECT_EQ(contents.find("precious"), std::string::npos) << name << " with a link to " << kind.what;
    for (const Writer& w : kWriters) {
      const fs::path entry = run->save / w.name;
      // The entry is the link as it was, or a file of the save folder's own that replaced it.
      const bool same_link = fs::is_symlink(entry) && fs::read_symlink(entry) == run->outside / kind.target;
      const bool own_file = !fs::is_symlink(entry) && fs::is_regular_file(entry);
      EXPECT_TRUE(same_link || own_file) << w.name << " with a link to " << kind.what;
    }
  }
}

}  // namespace
