/*
 * Checks the list of file names with flags and its saved form, access.dat. The list tests insert,
 * find, add and clear entries in memory; the file tests save a list, unscramble the bytes to check
 * the layout, and load it again. A record is 33 bytes, a 32-byte name and a flag byte, and both
 * the size check and the scrambling of whole words follow from that.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/access_data.h"
#include "script/scramble.h"
#include "support/temp_folder.h"

namespace {

// A file that cannot be opened also gives an empty vector, so the size has to be checked before
// any byte is used.
std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> names(const AdvEntryFileList& list) {
  std::vector<std::string> out;
  // A name may fill its 32 bytes with no terminator, so the length is bounded by the field.
  for (const AdvAccessEntry& e : list.entries()) out.emplace_back(e.szFileName, strnlen(e.szFileName, 32));
  return out;
}

TEST(EntryFileList, InsertFindAddAndClear) {
  AdvEntryFileList list;
  EXPECT_EQ(AdvEntryFileInsert(list, "A", 3), 1);
  EXPECT_EQ(AdvEntryFileInsert(list, "B", 3), 1);
  EXPECT_EQ(names(list), (std::vector<std::string>{"B", "A"}));  // new entries go to the front
  EXPECT_NE(AdvEntryFileFind(list, "A"), nullptr);
  EXPECT_EQ(AdvEntryFileFind(list, "a"), nullptr);  // case-sensitive
  EXPECT_EQ(AdvEntryFileFind(list, "AB"), nullptr);
  AdvEntryFileAdd(list, "A");  // already listed
  EXPECT_EQ(list.size(), 2u);
  // Clearing sets the flag to 0 but keeps the entry in the list, so a later find still succeeds.
  AdvEntryFileClear(list, "A");
  EXPECT_EQ(AdvEntryFileFind(list, "A")->bFlag, 0);
  AdvEntryFileAdd(list, "C");
  EXPECT_EQ(AdvEntryFileFind(list, "C")->bFlag, 3);

  // The limit from both sides: 32 characters fit, 33 are refused by the insert and leave nothing
  // behind after the add.
  const std::string full(32, 'x');
  const std::string too_long(33, 'y');
  EXPECT_EQ(AdvEntryFileInsert(list, full.c_str(), 3), 1);
  EXPECT_NE(AdvEntryFileFind(list, full.c_str()), nullptr);
  EXPECT_EQ(AdvEntryFileInsert(list, too_long.c_str(), 3), 0);
  AdvEntryFileAdd(list, too_long.c_str());
  EXPECT_EQ(AdvEntryFileFind(list, too_long.c_str()), nullptr);
}

TEST(AccessDat, RoundTripReversesTheOrderOnEachLoad) {
  advtest::TempFolder folder;
  AdvEntryFileList list;
  AdvEntryFileInsert(list, "THIRD", 3);
  AdvEntryFileInsert(list, "SECOND", 0);
  AdvEntryFileInsert(list, "FIRST", 3);
  ASSERT_EQ(AdvAccessSave(&list, folder.str()), 1);

  std::vector<uint8_t> bytes = read_file(folder / "access.dat");
  ASSERT_EQ(bytes.size(), 99u);
  // Scrambled over its whole words; the last 99 mod 4 bytes stay plain.
  AdvDataUnscramble(bytes.data(), 96);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes.data())), "FIRST");
  EXPECT_EQ(bytes[32], 3);
  // The second record starts at byte 33, which puts its flag at 33 + 32 = 65.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes.data() + 33)), "SECOND");
  EXPECT_EQ(bytes[65], 0);

  AdvEntryFileList loaded;
  AdvAccessLoad(loaded, folder.str());
  // Records are read in file order and each goes to the front, so one load reverses the list and a
  // second save and load restores it.
  EXPECT_EQ(names(loaded), (std::vector<std::string>{"THIRD", "SECOND", "FIRST"}));
  EXPECT_EQ(AdvEntryFileFind(loaded, "SECOND")->bFlag, 0);

  ASSERT_EQ(AdvAccessSave(&loaded, folder.str()), 1);
  AdvEntryFileList again;
  AdvAccessLoad(again, folder.str());
  EXPECT_EQ(names(again), (std::vector<std::string>{"FIRST", "SECOND", "THIRD"}));
}

TEST(AccessDat, EmptyMissingAndBadFiles) {
  advtest::TempFolder folder;
  AdvEntryFileList list;
  AdvAccessLoad(list, folder.str());  // missing
  EXPECT_EQ(list.size(), 0u);
  ASSERT_EQ(AdvAccessSave(&list, folder.str()), 1);
  EXPECT_EQ(read_file(folder / "access.dat").size(), 0u);
  AdvAccessLoad(list, folder.str());  // empty
  EXPECT_EQ(list.size(), 0u);
  EXPECT_EQ(AdvAccessSave(nullptr, folder.str()), 0);

  // A size that is not a multiple of 33 is refused whole.
  const std::vector<uint8_t> odd(34, 'A');
  EXPECT_FALSE(AdvAccessParse(list, odd.data(), odd.size()));
  EXPECT_EQ(list.size(), 0u);

  // A name that fills all 32 bytes comes back whole and no longer.
  std::vector<uint8_t> full(33, 'N');
  full[32] = 3;
  // Only the name is scrambled: 33 bytes hold eight whole words, and the flag is the one byte left
  // over.
  AdvDataScramble(full.data(), 32);
  ASSERT_TRUE(AdvAccessParse(list, full.data(), full.size()));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(names(list)[0], std::string(32, 'N'));
}

TEST(AccessDat, AFailedWriteIsReported) {
  advtest::TempFolder folder;
  AdvEntryFileList list;
  AdvEntryFileInsert(list, "A", 3);
  // The subfolder does not exist, so the file cannot be created and the save returns 0.
  EXPECT_EQ(AdvAccessSave(&list, folder.str() + "/missing"), 0);
}

}  // namespace
