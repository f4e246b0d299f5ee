/*
 * Checks how system.dat is set up from the game's own files. SetUp writes a small program into the
 * shared game folder, empties the save folder and reads the text and file counts straight from the
 * table headers as the expected values. The tests then let AdvReadGameCounts and AdvSystemDataInit
 * find the same numbers, and compare the memory state and the written file. Some tests damage the
 * game files, which works because SetUp writes them anew.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "advasm/program.h"
#include "core/system_data.h"
#include "game_folder.h"
#include "util/bytes.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The file must hold at least offset + 4 bytes; the callers pass 12, where both tables keep their
// entry count.
uint32_t header_word(const fs::path& path, size_t offset) {
  const std::vector<uint8_t> bytes = read_file(path);
  adv::ByteReader r(bytes);
  r.skip(offset);
  return r.u32();
}

// The defaults take the build stamp and the table sizes from the game's own files.
class SystemDataGame : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path& game = sysdata_test::GameFolder();
    advasm::Program p;
    p.set_stamp(0xCAFE0001);
    for (int i = 0; i < 20; ++i) p.text("text " + std::to_string(i));
    for (int i = 0; i < 9; ++i) p.file("file" + std::to_string(i));
    p.end();
    p.write(game);
    save_ = game / "save";
    fs::remove_all(save_);
    fs::create_directories(save_);
    // files_ holds pointers to the fixture's own members, so what the calls change shows up
    // directly in system_, memory_ and tables_.
    files_.system = &system_;
    files_.sound = &sound_;
    files_.system_memory = memory_;
    files_.tables = &tables_;
    files_.save_folder = save_.string();
    texts_ = header_word(game / "Text.dat", 12);
    files_count_ = header_word(game / "File.dat", 12);
  }
  // Releases the flag tables even when an assertion ends a test early.
  void TearDown() override { AdvSystemTablesFree(tables_); }

  fs::path save_;
  AdvSystemData system_{};
  AdvSoundConfig sound_{};
  int32_t memory_[ADV_SYSTEM_MEMORY_WORDS] = {};
  AdvSystemTables tables_{};
  AdvSystemFiles files_;
  uint32_t texts_ = 0;
  uint32_t files_count_ = 0;
};

TEST_F(SystemDataGame, DefaultsComeFromScriptTextAndFileTables) {
  AdvGameCounts counts;
  ASSERT_TRUE(AdvReadGameCounts(counts));
  EXPECT_EQ(counts.build_stamp, 0xCAFE0001u);
  EXPECT_EQ(counts.text_count, texts_);
  EXPECT_EQ(counts.file_count, files_count_);
  ASSERT_GE(texts_, 20u);

  memory_[3] = 77;
  ASSERT_EQ(AdvSystemDataInit(files_), 1);
  EXPECT_EQ(system_.dwBuildStamp, 0xCAFE0001u);
  EXPECT_EQ(memory_[3], 0);
  // One bit per text and two bits per file, plus one byte: 20 texts would give 20 / 8 + 1 = 3
  // bytes, and 9 files 9 / 4 + 1 = 3.
  EXPECT_EQ(tables_.dwReadFlagsSize, texts_ / 8 + 1);
  EXPECT_EQ(tables_.dwAccessFlagsSize, files_count_ / 4 + 1);
  // The fixed part is 2 + 816 + 2944 + 4096 bytes and a 4-byte size before each of the two tables,
  // 7866 together.
  EXPECT_EQ(read_file(save_ / "system.dat").size(), 7866u + texts_ / 8 + 1 + files_count_ / 4 + 1);
}

TEST_F(SystemDataGame, DefaultsCannotBeBuiltWithoutTheScript) {
  fs::remove(sysdata_test::GameFolder() / "Script.src");
  EXPECT_EQ(AdvSystemDataInit(files_), 0);
  EXPECT_FALSE(fs::exists(save_ / "system.dat"));
}

TEST_F(SystemDataGame, AFileThatCouldNotBeTakenInIsKept) {
  ASSERT_EQ(AdvSystemDataInit(files_), 1);
  memory_[0] = 5;
  ASSERT_EQ(AdvSystemDataSave(files_), 1);
  // This copy holds the 5 in memory word 0, while the defaults put 0 there, so a write of the
  // defaults would change the bytes.
  const std::vector<uint8_t> intact = read_file(save_ / "system.dat");
  // The run goes on with defaults in memory and never writes them over the file.
  ASSERT_EQ(AdvSystemDataKeepFile(files_), 1);
  EXPECT_EQ(tables_.bKeepFile, 1);
  EXPECT_EQ(memory_[0], 0);
  EXPECT_EQ(tables_.dwReadFlagsSize, texts_ / 8 + 1);
  EXPECT_EQ(AdvSystemDataSave(files_), 0);
  EXPECT_EQ(read_file(save_ / "system.dat"), intact);
}

}  // namespace

namespace {

// A table whose count word claims more entries than its file holds cannot size the flag tables
// (a 16-byte File.dat claiming 0xF3000000 entries once asked for a 1 GB access table).
TEST_F(SystemDataGame, ACountTheTableCannotHoldIsCutToTheFile) {
  const fs::path file_dat = sysdata_test::GameFolder() / "File.dat";
  std::vector<uint8_t> bytes = read_file(file_dat);
  // Leaves the count word at offset 12 as the last thing in the file, with no entry behind it; the
  // count is cut to 0 and the access table gets 0 / 4 + 1 = 1 byte.
  bytes.resize(16);
  adv::ByteWriter count;
  count.u32(0xF3000000u);
  std::copy(count.data(), count.data() + 4, bytes.begin() + 12);
  std::ofstream(file_dat, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  AdvGameCounts counts;
  ASSERT_TRUE(AdvReadGameCounts(counts));
  EXPECT_EQ(counts.file_count, 0u);
  ASSERT_EQ(AdvSystemDataInit(files_), 1);
  EXPECT_EQ(tables_.dwAccessFlagsSize, 1u);
}

}  // namespace
