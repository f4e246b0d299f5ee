/*
 * Checks the system.dat format and the flag tables without a script or game files. Fixture owns
 * the pieces that AdvSystemFiles points to, and the tests pass them through initialising, saving,
 * serialising, loading and parsing. Expected files are built by hand with ByteWriter, so an error
 * made in the same way by the writer and the reader still shows. The fixed layout is 2 bytes, 816
 * of settings, 2944 of sound, 4096 of system memory, then two tables, each behind its 32-bit size.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/system_data.h"
#include "platform/window.h"
#include "util/bytes.h"
#include "support/temp_folder.h"

namespace {

std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The pieces of system.dat, owned by the test.
struct Fixture {
  AdvSystemData system{};
  AdvSoundConfig sound{};
  int32_t memory[ADV_SYSTEM_MEMORY_WORDS] = {};
  AdvSystemTables tables{};
  AdvSystemFiles files;

  // The pointers lead into this same object, so a Fixture must not be copied or moved; the copy
  // would still work on the old one's members.
  explicit Fixture(const std::string& folder) {
    files.system = &system;
    files.sound = &sound;
    files.system_memory = memory;
    files.tables = &tables;
    files.save_folder = folder;
  }
  ~Fixture() { AdvSystemTablesFree(tables); }
};

// The bytes a fresh game's system.dat must hold, written out by hand.
std::vector<uint8_t> expected_defaults(uint32_t stamp, uint32_t texts, uint32_t files) {
  adv::ByteWriter w;
  w.u16(27);
  // Twelve words, 48 bytes, which together with the 16 name colour entries of 48 bytes make the
  // 816 bytes of settings.
  for (int32_t v : {static_cast<int32_t>(stamp), 0, 0, 0, 1, 1, -1, 50, 50, 0, -1, -1}) w.i32(v);
  w.zeros(16 * 48);
  // Volumes in file order: master, BGM, BGV, voice, SE 0..2; then the audible flags.
  for (int32_t v : {5000, 5000, 0, 5000, 5000, 5000, 5000}) w.i32(v);
  for (int i = 0; i < 7; ++i) w.i32(1);
  // The five words between the audible flags and the voice table; the second is the BGM auto
  // level, 5000 by default.
  for (int32_t v : {0, 5000, 0, 0, 0}) w.i32(v);
  w.zeros(65 * 44);
  w.i32(0);
  w.i32(0);
  w.zeros(4096);
  // The size word counts bytes, not texts: 100 texts give 100 / 8 + 1 = 13, and 30 files below
  // give 30 / 4 + 1 = 8.
  w.u32(texts / 8 + 1);
  w.zeros(texts / 8 + 1);
  w.u32(files / 4 + 1);
  w.zeros(files / 4 + 1);
  return w.buffer();
}

TEST(SystemData, FreshGameWritesTheDefaultsByteForByte) {
  advtest::TempFolder folder;
  Fixture f(folder.str());
  const AdvGameCounts counts{0x12345678, 100, 30};
  ASSERT_EQ(AdvSystemDataInitWith(f.files, counts), 1);
  const std::vector<uint8_t> bytes = read_file(folder / "system.dat");
  EXPECT_EQ(bytes.size(), 7866u + 13 + 8);
  EXPECT_EQ(bytes, expected_defaults(0x12345678, 100, 30));
  EXPECT_EQ(f.tables.dwReadFlagsSize, 13u);
  EXPECT_EQ(f.tables.dwAccessFlagsSize, 8u);
  // No temporary file is left behind.
  EXPECT_NE(access((folder / "system.dat.tmp").c_str(), F_OK), 0);
}

TEST(SystemData, SettingsMemoryAndMarksSurviveARoundTrip) {
  advtest::TempFolder folder;
  {
    Fixture f(folder.str());
    ASSERT_EQ(AdvSystemDataInitWith(f.files, {7, 64, 16}), 1);
    f.system.lWindowMode = 1;
    f.system.lTextSpeed = 80;
    f.system.nameColor[3] = {1, 0xFFFF0000u, 0xFF000000u, 4, "name"};
    f.sound.lVolume[ADV_VOLUME_BGV] = 1234;
    f.sound.lVolume[ADV_VOLUME_VOICE] = 4321;
    f.sound.bAudible[ADV_VOLUME_BGV] = 0;
    std::strcpy(f.sound.voiceInfo[64].szPrefix, "VO_");
    f.sound.lAutopanRange = 300;
    // Gives every word its own value, from -5000000 at index 0 to 3101137 at index 1023, so a
    // shifted, swapped or sign-damaged word is noticed.
    for (int i = 0; i < ADV_SYSTEM_MEMORY_WORDS; ++i) f.memory[i] = i * 7919 - 5000000;
    AdvReadFlagSet(f.tables, 9);
    // Text 63 is the last of the 64 and sits in bit 7 of byte 7.
    AdvReadFlagSet(f.tables, 63);
    AdvAccessFlagSet(f.tables, 5);
    ASSERT_EQ(AdvSystemDataSave(f.files), 1);
  }
  Fixture g(folder.str());
  ASSERT_EQ(AdvSystemDataLoad(g.files, 64, 16), AdvSystemDataRead::kRead);
  EXPECT_EQ(g.system.dwBuildStamp, 7u);
  // The window mode is refreshed from the platform before every write.
  EXPECT_EQ(g.system.lWindowMode, KuvCheckWindowMode());
  EXPECT_EQ(g.system.lTextSpeed, 80);
  EXPECT_STREQ(g.system.nameColor[3].szName, "name");
  EXPECT_EQ(g.system.nameColor[3].dwTextColor, 0xFFFF0000u);
  EXPECT_EQ(g.sound.lVolume[ADV_VOLUME_BGV], 1234);
  EXPECT_EQ(g.sound.lVolume[ADV_VOLUME_VOICE], 4321);
  EXPECT_EQ(g.sound.bAudible[ADV_VOLUME_BGV], 0);
  EXPECT_EQ(g.sound.bAudible[ADV_VOLUME_VOICE], 1);
  EXPECT_STREQ(g.sound.voiceInfo[64].szPrefix, "VO_");
  EXPECT_EQ(g.sound.lAutopanRange, 300);
  for (int i = 0; i < ADV_SYSTEM_MEMORY_WORDS; ++i) ASSERT_EQ(g.memory[i], i * 7919 - 5000000) << i;
  EXPECT_TRUE(AdvReadFlagTest(g.tables, 9));
  EXPECT_TRUE(AdvReadFlagTest(g.tables, 63));
  EXPECT_FALSE(AdvReadFlagTest(g.tables, 8));
  EXPECT_EQ(AdvAccessFlagGet(g.tables, 5), 3);
}

TEST(SystemData, TheFileKeepsBgvBeforeVoice) {
  advtest::TempFolder folder;
  Fixture f(folder.str());
  ASSERT_EQ(AdvSystemDataInitWith(f.files, {0, 8, 4}), 1);
  f.sound.lVolume[ADV_VOLUME_BGV] = 111;
  f.sound.lVolume[ADV_VOLUME_VOICE] = 222;
  const std::vector<uint8_t> bytes = AdvSystemDataSerialize(f.files);
  // The sound block starts at 2 + 816 = 818, and the master and BGM volumes take 8 bytes, which
  // puts BGV at 826 and voice at 830.
  adv::ByteReader r(bytes.data() + 826, 8);
  EXPECT_EQ(r.i32(), 111);
  EXPECT_EQ(r.i32(), 222);
}

TEST(ReadFlags, OneBitPerTextNumberAndNothingOutside) {
  AdvSystemTables t{};
  uint8_t table[2] = {};
  t.lpReadFlags = table;
  t.dwReadFlagsSize = 2;
  // Text 9 lies in byte 9 / 8 = 1 at bit 9 % 8 = 1, hence 0x02.
  AdvReadFlagSet(t, 9);
  EXPECT_EQ(table[1], 0x02);
  EXPECT_TRUE(AdvReadFlagTest(t, 9));
  AdvReadFlagSet(t, 16);  // byte 2: outside the table
  AdvReadFlagSet(t, 0xFFFFFFFFu);
  EXPECT_FALSE(AdvReadFlagTest(t, 16));
  EXPECT_EQ(table[0], 0);
  // A table that was not allocated has size 0: setting does nothing and testing answers false.
  AdvSystemTables none{};
  AdvReadFlagSet(none, 1);
  EXPECT_FALSE(AdvReadFlagTest(none, 1));
}

TEST(AccessFlags, FirstUseMarksNewAndClearingNewSticks) {
  AdvSystemTables t{};
  uint8_t table[2] = {};
  t.lpAccessFlags = table;
  t.dwAccessFlagsSize = 2;
  // A file has two bits, four files to a byte: file 5 is in byte 5 / 4 = 1, shifted by (5 % 4) * 2
  // = 2. The first use sets both bits, registered and new.
  AdvAccessFlagSet(t, 5);
  EXPECT_EQ(table[1], 0x0C);  // bits 2 and 3 of byte 1
  AdvAccessFlagSet(t, 5);
  EXPECT_EQ(table[1], 0x0C);
  AdvAccessFlagClearNew(t, 5);
  EXPECT_EQ(AdvAccessFlagGet(t, 5), ADV_ACCESS_REGISTERED);
  // The file is already registered, so using it again does not bring the new mark back.
  AdvAccessFlagSet(t, 5);
  EXPECT_EQ(AdvAccessFlagGet(t, 5), ADV_ACCESS_REGISTERED);
  AdvAccessFlagClear(t, 5);
  EXPECT_EQ(table[1], 0);
  AdvAccessFlagSet(t, 8);  // outside
  EXPECT_EQ(AdvAccessFlagGet(t, 8), 0);
}

// A system.dat image with the given table sizes and contents.
std::vector<uint8_t> image(uint32_t n, uint32_t m, size_t cut = 0) {
  adv::ByteWriter w;
  w.u16(27);
  w.zeros(816 + 2944 + 4096);
  w.u32(n);
  for (uint32_t i = 0; i < n; ++i) w.u8(0xA0 | (i & 0xF));
  w.u32(m);
  for (uint32_t i = 0; i < m; ++i) w.u8(0x50 | (i & 0xF));
  std::vector<uint8_t> bytes = w.buffer();
  bytes.resize(bytes.size() - cut);
  return bytes;
}

TEST(SystemData, BadFilesAreRefusedAndNothingIsApplied) {
  advtest::TempFolder folder;
  // An image without table bytes is 7866 long, so the second case keeps just 100 bytes. image(4,
  // 2) is 7872 long with its access size word at 7866: a cut of 3 leaves three bytes of that word,
  // a cut of 4 leaves two.
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"header only", image(0, 0, 7866 - 100)},
      {"read table longer than the file", image(4, 2, 3)},
      {"access size cut off", image(4, 2, 4)},
      {"huge read size", [] {
         std::vector<uint8_t> b = image(1, 1);
         // The read table's size word follows 2 + 816 + 2944 + 4096 = 7858 bytes. With 0xFFFFFFFF
         // in it, adding the size to an offset in 32 bits would wrap.
         b[7858] = b[7859] = b[7860] = b[7861] = 0xFF;
         return b;
       }()},
  };
  for (const auto& c : cases) {
    Fixture f(folder.str());
    // Marker values: parsing has to check the whole file before it stores anything, or these would
    // be lost on a refusal.
    f.system.lTextSpeed = 99;
    f.memory[0] = 42;
    EXPECT_EQ(AdvSystemDataParse(f.files, c.bytes.data(), c.bytes.size(), 0, 0),
              AdvSystemDataRead::kBadFile)
        << c.name;
    EXPECT_EQ(f.system.lTextSpeed, 99) << c.name;
    EXPECT_EQ(f.memory[0], 42) << c.name;
    EXPECT_EQ(f.tables.lpReadFlags, nullptr) << c.name;
  }
}

TEST(SystemData, TablesGrowToTheCurrentGameCounts) {
  advtest::TempFolder folder;
  Fixture f(folder.str());
  const std::vector<uint8_t> bytes = image(2, 1);
  // The file stores 2 and 1 table bytes, while 800 texts need 800 / 8 + 1 = 101 and 100 files 100
  // / 4 + 1 = 26. The added bytes are zero, meaning unmarked.
  ASSERT_EQ(AdvSystemDataParse(f.files, bytes.data(), bytes.size(), 800, 100), AdvSystemDataRead::kRead);
  EXPECT_EQ(f.tables.dwReadFlagsSize, 101u);
  EXPECT_EQ(f.tables.dwAccessFlagsSize, 26u);
  EXPECT_EQ(f.tables.lpReadFlags[1], 0xA1);  // the stored marks stay
  EXPECT_EQ(f.tables.lpReadFlags[2], 0);
  EXPECT_EQ(f.tables.lpAccessFlags[0], 0x50);
  AdvReadFlagSet(f.tables, 799);
  EXPECT_TRUE(AdvReadFlagTest(f.tables, 799));
  // Larger stored tables are kept as they are.
  Fixture g(folder.str());
  const std::vector<uint8_t> big = image(40, 30);
  // The current counts ask for only 2 bytes in either table; shrinking to that would lose stored
  // marks.
  ASSERT_EQ(AdvSystemDataParse(g.files, big.data(), big.size(), 8, 4), AdvSystemDataRead::kRead);
  EXPECT_EQ(g.tables.dwReadFlagsSize, 40u);
  EXPECT_EQ(g.tables.dwAccessFlagsSize, 30u);
}

TEST(SystemData, StoredNamesAreBounded) {
  advtest::TempFolder folder;
  Fixture f(folder.str());
  std::vector<uint8_t> bytes = image(1, 1);
  // Name colour entry 0 (file offset 2 + 48): a length of 1000 and 32 name bytes without NUL.
  adv::ByteWriter entry;
  entry.i32(1);
  entry.u32(0);
  entry.u32(0);
  entry.i32(1000);
  // The temporary string lives until the end of this statement, so its data may be passed here.
  entry.bytes(std::string(32, 'N').data(), 32);
  std::memcpy(bytes.data() + 2 + 48, entry.data(), entry.size());
  // The last voice prefix (file offset 894 + 64 * 44 + 12) fills its 32 bytes.
  std::memset(bytes.data() + 894 + 64 * 44 + 12, 'P', 32);
  ASSERT_EQ(AdvSystemDataParse(f.files, bytes.data(), bytes.size(), 0, 0), AdvSystemDataRead::kRead);
  // A name field has 32 bytes and the last is needed for the NUL, so 31 characters remain,
  // whatever length the file claims.
  EXPECT_EQ(std::strlen(f.system.nameColor[0].szName), 31u);
  EXPECT_LE(f.system.nameColor[0].lNameLength, 31);
  EXPECT_EQ(std::strlen(f.sound.voiceInfo[64].szPrefix), 31u);
}

TEST(SystemData, MissingFileAsksForDefaults) {
  advtest::TempFolder folder;
  Fixture f(folder.str());
  // Kept apart from kBadFile, so a caller can tell a first start, where defaults may be written,
  // from a file that has to be preserved.
  EXPECT_EQ(AdvSystemDataLoad(f.files, 0, 0), AdvSystemDataRead::kOpenFailed);
}

TEST(SystemData, AFailedWriteIsReportedAndTheOldFileStays) {
  advtest::TempFolder folder;
  Fixture f(folder.str());
  ASSERT_EQ(AdvSystemDataInitWith(f.files, {1, 8, 4}), 1);
  const std::vector<uint8_t> before = read_file(folder / "system.dat");
  // A save folder that does not exist.
  f.files.save_folder = folder.str() + "/missing";
  EXPECT_EQ(AdvSystemDataSave(f.files), 0);
  // A file kept because it could not be taken in is never overwritten.
  f.files.save_folder = folder.str();
  f.tables.bKeepFile = 1;
  // Changes a setting so that a save that went through would alter the file and fail the
  // comparison below.
  f.system.lTextSpeed = 1;
  EXPECT_EQ(AdvSystemDataSave(f.files), 0);
  EXPECT_EQ(read_file(folder / "system.dat"), before);
}

}  // namespace
