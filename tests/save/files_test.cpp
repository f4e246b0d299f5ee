// Save files, the packed previous save point, history files and the slot-file operations,
// including writes and moves that fail.
#include <ctime>
#include <random>

#include "core/sjis_text.h"
#include "os/file.h"
#include "os/local_time.h"
#include "save/snapshot_pieces.h"
#include "save_fixture.h"

namespace save_test {
namespace {

using FilesTest = SaveTest;

// Calls the packing, file and slot functions directly, without a script; the packing and stamp
// text tests do not even need a machine. The others call StartIdle first, because ctx() and the
// newest-slot word need one, and then compare whole files or the held snapshot byte for byte.
// Failures are made by pointing AdvSaveWriteFile or AdvSaveMoveFile at a function of this test,
// after the files it needs are in place. The fixture's TearDown puts the real functions back.
bool FailingWrite(const char*, const void*, size_t) { return false; }

// SetWord copies the words in host byte order; the expected arrays below spell them low byte
// first.
std::vector<uint8_t> Words(std::initializer_list<uint32_t> words) {
  std::vector<uint8_t> b(words.size() * 4);
  size_t i = 0;
  for (uint32_t w : words) SetWord(b, 4 * i++, w);
  return b;
}

// Twice the input plus 16 is more than the packing can need: the worst input, with no repeats,
// costs 4 bytes a word and one flag byte for eight words. So a result of 0 is never caused by the
// room given here.
std::vector<uint8_t> Pack(const std::vector<uint8_t>& in) {
  std::vector<uint8_t> out(in.size() * 2 + 16);
  out.resize(AdvRlePackBytes(in.data(), in.size(), out.data(), out.size()));
  return out;
}

// A flag byte leads up to eight items, lowest bit first. A set bit means a word followed by a
// count of its further repeats, a clear bit a single word. Here 0x01 marks the first item as a
// run: 5 with count 2 stands for three words, then 7 stands alone, which makes 1 + 5 + 4 = 10
// bytes.
TEST(RleTest, FourWordsPackToTenBytes) {
  const std::vector<uint8_t> packed = Pack(Words({5, 5, 5, 7}));
  const std::vector<uint8_t> expected = {0x01, 5, 0, 0, 0, 2, 7, 0, 0, 0};
  EXPECT_EQ(packed, expected);
}

// The count byte ends at 255, so one item covers at most 256 words: 256 + 44 = 300, stored as the
// counts 255 and 43. Both items are runs, hence the flags 0x03.
TEST(RleTest, ARunOf300IsTwoItems) {
  std::vector<uint8_t> in(300 * 4);
  for (size_t i = 0; i < 300; ++i) SetWord(in, 4 * i, 9);
  const std::vector<uint8_t> packed = Pack(in);
  const std::vector<uint8_t> expected = {0x03, 9, 0, 0, 0, 255, 9, 0, 0, 0, 43};
  EXPECT_EQ(packed, expected);
}

TEST(RleTest, ANinthItemStartsANewGroup) {
  // Nine distinct words: one flag byte, eight words, a second flag byte, the ninth.
  std::vector<uint8_t> in(9 * 4);
  for (size_t i = 0; i < 9; ++i) SetWord(in, 4 * i, uint32_t(i + 1));
  const std::vector<uint8_t> packed = Pack(in);
  ASSERT_EQ(packed.size(), 1u + 32u + 1u + 4u);
  EXPECT_EQ(packed[0], 0);
  // The second flag byte follows the first one and eight words: 1 + 8 * 4 = 33.
  EXPECT_EQ(packed[33], 0);
  std::vector<uint8_t> out(64);
  EXPECT_EQ(AdvRleUnpackBytes(packed.data(), packed.size(), out.data(), out.size()), 36u);
  out.resize(36);
  EXPECT_EQ(out, in);
}

// 4103 bytes are no whole number of words, so the packer fills up the last one and 4104 come back;
// the comparison covers the 4103 that went in. The fixed seed gives the same data on every run.
TEST(RleTest, RandomDataComesBackAndTooSmallABufferIsRefused) {
  std::mt19937 random(7);
  std::vector<uint8_t> in(4103);
  for (uint8_t& b : in) b = static_cast<uint8_t>(random() % 3);  // short runs and plenty of changes
  const std::vector<uint8_t> packed = Pack(in);
  std::vector<uint8_t> out(4104 + 4);
  const size_t n = AdvRleUnpackBytes(packed.data(), packed.size(), out.data(), out.size());
  ASSERT_EQ(n, 4104u);  // 1026 words
  EXPECT_TRUE(std::equal(in.begin(), in.end(), out.begin()));
  // One byte less than the packed size is refused with 0 and not cut short.
  std::vector<uint8_t> small(packed.size() - 1);
  EXPECT_EQ(AdvRlePackBytes(in.data(), in.size(), small.data(), small.size()), 0u);
  // An item takes at least 4 bytes, so dropping 2 ends the data in the middle of the last one. The
  // unpacker answers SIZE_MAX, which cannot be mistaken for a length.
  std::vector<uint8_t> cut(packed.begin(), packed.end() - 2);
  EXPECT_EQ(AdvRleUnpackBytes(cut.data(), cut.size(), out.data(), out.size()), SIZE_MAX);
}

TEST_F(FilesTest, PreviousDataKeepsTheRawLengthAndUnpacksToIt) {
  StartIdle();
  AdvSavePointTake(ctx(), 12);
  const std::vector<uint8_t> snapshot = Held();
  ASSERT_EQ(AdvRlePack(ctx()), 1);
  EXPECT_EQ(size_t(ctx()->saveBuffer.lPreviousLength), snapshot.size());
  EXPECT_LT(ctx()->saveBuffer.lPreviousPacked, ctx()->saveBuffer.lPreviousLength);
  // Replaces the held snapshot, so that finding the first one again proves that the unpacking
  // wrote it back.
  AdvSavePointTake(ctx(), 40);
  ASSERT_EQ(AdvRleUnpack(ctx()), 1);
  EXPECT_EQ(Held(), snapshot);
}

// Random words hardly ever repeat, so packing makes them longer by one flag byte for every 32
// bytes. A pack that fails has to leave the length at 0, which stands for no previous data.
TEST_F(FilesTest, ASnapshotThatDoesNotFitPackedKeepsNoPreviousData) {
  StartIdle();
  AdvSaveBuffer& s = ctx()->saveBuffer;
  std::mt19937 random(3);
  for (int i = 0; i < ADV_SNAPSHOT_SIZE / 4; ++i) {
    const uint32_t w = random();
    std::memcpy(s.lpSnapshot + 4 * i, &w, 4);
  }
  // The buffer was filled by hand, so these two fields have to say that it holds a complete
  // snapshot of full size.
  s.lSnapshotRead = ADV_SNAPSHOT_SIZE;
  s.bIncomplete = 0;
  EXPECT_EQ(AdvRlePack(ctx()), 0);
  EXPECT_EQ(s.lPreviousLength, 0);
}

TEST_F(FilesTest, AFailedWriteLeavesTheOldFile) {
  StartIdle();
  AdvSavePointTake(ctx(), 12);
  const std::string path = AdvSlotPath(3);
  ASSERT_EQ(AdvSaveFileWrite(ctx(), path.c_str()), 1);
  const std::vector<uint8_t> old = Read("save003.dat");
  // Makes the second snapshot differ from the file, so a write that got through would show.
  ctx()->userMemory[0] = 99;
  AdvSavePointTake(ctx(), 12);
  AdvSaveWriteFile = FailingWrite;
  advtest::LogCapture log;
  EXPECT_EQ(AdvSaveFileWrite(ctx(), path.c_str()), 0);
  EXPECT_TRUE(log.has("save error ["));
  EXPECT_EQ(Read("save003.dat"), old);
}

TEST_F(FilesTest, AFileReadRefusesWhatCannotBeASnapshotAndKeepsTheHeldOne) {
  StartIdle();
  AdvSavePointTake(ctx(), 12);
  const std::vector<uint8_t> held = Held();
  // The last two sizes are the edges: one byte less than a header and one more than the buffer can
  // take.
  for (size_t size : {size_t{0}, size_t{1}, size_t{ADV_SNAPSHOT_HEADER_SIZE - 1}, size_t{ADV_SNAPSHOT_SIZE + 1}}) {
    Write("save004.dat", std::vector<uint8_t>(size, 0x20));
    EXPECT_EQ(AdvSaveFileRead(ctx(), AdvSlotPath(4).c_str()), 0) << size;
  }
  EXPECT_EQ(AdvSaveFileRead(ctx(), AdvSlotPath(5).c_str()), 0);  // missing
  EXPECT_EQ(Held(), held);
}

TEST_F(FilesTest, HistorySavesCountOnAndPassOverFilesThatExist) {
  StartIdle();
  AdvContext* c = ctx();
  AdvSavePointTake(c, 12);
  c->systemMemory[511] = 7;
  // Relies on bJumpButtons being 0 in a fresh machine.
  AdvHistorySave(c);  // history jumps off: nothing
  EXPECT_EQ(c->systemMemory[511], 7);
  c->backlogOptions.bJumpButtons = 1;
  AdvHistorySave(c);
  // Word 511 holds the last id used, so from 7 the two saves get the ids 8 and 9. Word 509 and
  // savePosition[0] follow the newest one.
  AdvHistorySave(c);
  EXPECT_TRUE(std::filesystem::exists(File("hist00000008.dat")));
  EXPECT_TRUE(std::filesystem::exists(File("hist00000009.dat")));
  EXPECT_EQ(c->systemMemory[509], 9);
  EXPECT_EQ(c->systemMemory[511], 9);
  EXPECT_EQ(c->savePosition[0], 9u);
  // The counter went back (system.dat not written before a crash): existing ids are skipped.
  c->systemMemory[511] = 7;
  const std::vector<uint8_t> kept = Read("hist00000008.dat");
  c->userMemory[0] = 1;
  AdvSavePointTake(c, 12);
  AdvHistorySave(c);
  // The count goes from 7 over the taken ids 8 and 9 to 10. UserMemory was changed before, so
  // overwriting file 8 would show in its bytes.
  EXPECT_EQ(c->systemMemory[511], 10);
  EXPECT_EQ(Read("hist00000008.dat"), kept);
}

// The newest-slot word through delete, move and copy.
struct NewestCase {
  const char* name;
  // -1 stands for no newest slot.
  int32_t newest_before;
  int op;  // 0 delete(5), 1 move(2, 7), 2 copy(to 4, from 5)
  int32_t newest_after;
};

class NewestSlotTest : public SaveTest, public testing::WithParamInterface<NewestCase> {};

TEST_P(NewestSlotTest, FollowsTheFile) {
  StartIdle();
  // Slot 4 is left out on purpose: the copy has to create it.
  for (const char* name : {"save002.dat", "save005.dat", "save007.dat"}) Write(name, {1, 2, 3, 4});
  AdvNewestSlot() = GetParam().newest_before;
  const int result = GetParam().op == 0 ? AdvSlotDelete(5) : GetParam().op == 1 ? AdvSlotMove(2, 7) : AdvSlotCopy(4, 5);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(AdvNewestSlot(), GetParam().newest_after);
}

// The number goes with the file. A move swaps 2 and 7, so a newest 7 becomes 2 and the other way
// round. A copy of the newest slot takes the title over, 5 to 4, although file 5 is still there.
const NewestCase kNewest[] = {
    {"DeletedNewestBecomesNone", 5, 0, -1},
    {"DeletedOtherStays", 2, 0, 2},
    {"MovedBBecomesA", 7, 1, 2},
    {"MovedABecomesB", 2, 1, 7},
    {"CopiedFromBecomesTo", 5, 2, 4},
    {"CopiedOtherStays", 7, 2, 7},
};
INSTANTIATE_TEST_SUITE_P(Cases, NewestSlotTest, testing::ValuesIn(kNewest),
                         [](const testing::TestParamInfo<NewestCase>& info) { return std::string(info.param.name); });

TEST_F(FilesTest, MoveSwapsTheFiles) {
  StartIdle();
  Write("save002.dat", {2});
  Write("save007.dat", {7});
  EXPECT_EQ(AdvSlotMove(2, 7), 1);
  EXPECT_EQ(Read("save002.dat"), std::vector<uint8_t>{7});
  EXPECT_EQ(Read("save007.dat"), std::vector<uint8_t>{2});
  // The swap goes through this temporary name, which must not stay behind.
  EXPECT_FALSE(std::filesystem::exists(File("save_tmp.dat")));
}

// Fails exactly the Nth move (counted from 0); the rest go through.
int g_moveCall = 0, g_failCall = -1;
// The counter goes up on failing calls too, so the moves that undo a failed swap get higher
// numbers and go through. The failing call returns before it touches a file, and -1 lets every
// move pass.
bool FailNthMove(const char* from, const char* to) { return g_moveCall++ != g_failCall && adv::os::move_file(from, to); }

// A swap takes three moves, and each of them fails once. From the second on, a move is already
// done and has to be undone. The files are written anew each round, so a round does not build on
// the one before.
TEST_F(FilesTest, AFailedMoveStepPutsBothFilesBack) {
  StartIdle();
  AdvSaveMoveFile = FailNthMove;
  for (int step = 0; step < 3; ++step) {
    Write("save002.dat", {2});
    Write("save007.dat", {7});
    g_moveCall = 0;
    g_failCall = step;
    EXPECT_EQ(AdvSlotMove(2, 7), 0) << step;
    EXPECT_EQ(Read("save002.dat"), std::vector<uint8_t>{2}) << step;
    EXPECT_EQ(Read("save007.dat"), std::vector<uint8_t>{7}) << step;
    EXPECT_FALSE(std::filesystem::exists(File("save_tmp.dat"))) << step;
  }
}

// Slot -1 of move_file is the slot format's name for -1, not continue.dat: b's file ends there,
// and the result tells that the moves worked. An existing save-01.dat is never replaced.
TEST_F(FilesTest, MovingToSlotMinusOneNamesSaveMinus01) {
  StartIdle();
  Write("save007.dat", {7});
  Write("continue.dat", {1});
  AdvNewestSlot() = 7;
  EXPECT_EQ(AdvSlotMove(-1, 7), 1);
  EXPECT_EQ(Read("save-01.dat"), std::vector<uint8_t>{7});
  EXPECT_FALSE(std::filesystem::exists(File("save007.dat")));
  EXPECT_EQ(Read("continue.dat"), std::vector<uint8_t>{1});
  // The newest slot goes with the file as in a swap, from 7 to -1, which is also the value for
  // none.
  EXPECT_EQ(AdvNewestSlot(), -1);
  Write("save003.dat", {3});
  EXPECT_EQ(AdvSlotMove(-1, 3), 0);
  EXPECT_EQ(Read("save003.dat"), std::vector<uint8_t>{3});
  EXPECT_EQ(Read("save-01.dat"), std::vector<uint8_t>{7});
}

TEST_F(FilesTest, AFailedCopyLeavesTheTargetAndTheNewestSlot) {
  StartIdle();
  Write("save004.dat", {4});
  Write("save005.dat", {5});
  AdvNewestSlot() = 5;
  // The copy writes its target through this pointer, so the failure comes after the source was
  // found.
  AdvSaveWriteFile = FailingWrite;
  EXPECT_EQ(AdvSlotCopy(4, 5), 0);
  EXPECT_EQ(Read("save004.dat"), std::vector<uint8_t>{4});
  EXPECT_EQ(AdvNewestSlot(), 5);
}

// The lock value is the first 32-bit word of the file, so 3 changes only the leading byte here and
// the 9 behind the word stays.
TEST_F(FilesTest, ALockKeepsTheLastWriteTime) {
  StartIdle();
  Write("save001.dat", {0, 0, 0, 0, 9});
  const int fd = adv::os::open_file(File("save001.dat").c_str(), adv::os::kWrite, adv::os::Disposition::open_existing);
  adv::os::FileTimes times;
  // Nanoseconds since 1970; the cast comes before the product, which would not fit in an int.
  times.last_access = times.last_write = int64_t(1700000000) * 1000000000;
  adv::os::set_file_times(fd, times);
  adv::os::close_file(fd);
  EXPECT_EQ(AdvSlotLock(1, 3), 1);
  EXPECT_EQ(Read("save001.dat"), (std::vector<uint8_t>{3, 0, 0, 0, 9}));
  adv::os::LocalTime after, expected = adv::os::local_time_of(times.last_write);
  ASSERT_TRUE(AdvSlotFileTime(File("save001.dat"), &after));
  EXPECT_EQ(after.second, expected.second);
  EXPECT_EQ(after.minute, expected.minute);
  AdvSaveWriteFile = FailingWrite;
  EXPECT_EQ(AdvSlotLock(1, 5), 0);
  EXPECT_EQ(AdvSlotLock(8, 5), 0);  // missing
  EXPECT_EQ(Read("save001.dat")[0], 3);
}

// The expected text is written in UTF-8 and converted before comparing, because the stamp
// functions return Shift-JIS.
struct StampCase {
  bool date;
  int style;
  const char8_t* utf8;
};

TEST(StampTextTest, StylesOfASunday) {
  adv::os::LocalTime t;
  t.year = 2026, t.month = 12, t.day = 20, t.day_of_week = 0, t.hour = 9, t.minute = 5, t.second = 7;
  // Times have the styles 0 to 3 and dates 0 and 1; the next number gives an empty text. Hour 9
  // and minute 5 show the padding to two digits.
  const StampCase cases[] = {
      {false, 0, u8"09:05:07"},        {false, 1, u8"09時05分07秒"}, {false, 2, u8"09:05"},
      {false, 3, u8"09時05分"},        {false, 4, u8""},             {true, 0, u8"2026/12/20"},
      {true, 1, u8"2026/12/20 (日)"}, {true, 2, u8""},
  };
  for (const StampCase& c : cases) {
    const std::string text = c.date ? AdvSaveDateText(t, c.style) : AdvSaveTimeText(t, c.style);
    EXPECT_EQ(text, AdvSjisText(c.utf8).str()) << c.date << " " << c.style;
  }
}

}  // namespace
}  // namespace save_test
