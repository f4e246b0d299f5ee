// The snapshot: its exact size, round trips through reset and read, the call records, and
// damaged snapshots refused whole.
#include <list>

#include "platform/list.h"
#include "save/snapshot_pieces.h"
#include "save_fixture.h"
#include "script/call_records.h"

namespace save_test {
namespace {

// Offsets of the fixed pieces after the header and thumbnail.
constexpr size_t kPieces = ADV_SNAPSHOT_HEADER_SIZE + kThumbBytes;
constexpr size_t kMemoryStackDepth = kPieces + 4096;
constexpr size_t kStrings = kMemoryStackDepth + 32772 + 4;
constexpr size_t kValueDepth = kStrings + 32752 + 4 + 4 + 8 + 8;
constexpr size_t kPlayerName = kValueDepth + 4 + 256 + 8 + 2048;

using SnapshotTest = SaveTest;

TEST_F(SnapshotTest, AFreshEngineWritesTheExactSize) {
  StartIdle();
  AdvSavePointTake(ctx(), 12);
  EXPECT_EQ(ctx()->saveBuffer.bValid, 1);
  EXPECT_EQ(size_t(ctx()->saveBuffer.lSnapshotRead), kFreshSnapshot);
  const std::vector<uint8_t> bytes = Held();
  EXPECT_EQ(WordAt(bytes, 0), 0u);  // lock word
  EXPECT_EQ(WordAt(bytes, ADV_SNAPSHOT_POINT_OFFSET), 12u);
  EXPECT_EQ(WordAt(bytes, ADV_SNAPSHOT_BYTES_OFFSET), kThumbBytes);
  EXPECT_EQ(WordAt(bytes, bytes.size() - 4), 0u);  // no call records
}

TEST_F(SnapshotTest, ALockedSavePointTakesNothingAndResumeRefusesTheStaleSnapshot) {
  StartIdle();
  AdvSavePointTake(ctx(), 12);
  ctx()->userMemory[3] = 77;
  ctx()->saveBuffer.bLock = 1;
  AdvSavePointTake(ctx(), 40);
  EXPECT_EQ(ctx()->saveBuffer.lSnapshotPoint, 12);
  EXPECT_EQ(AdvSnapshotResume(ctx()), 0);
  EXPECT_EQ(ctx()->userMemory[3], 77);  // nothing rebuilt
}

TEST_F(SnapshotTest, StateComesBackAndASecondWriteGivesTheSameBytes) {
  StartIdle();
  AdvContext* c = ctx();
  c->userMemory[0] = 11;
  c->userMemory[1023] = -5;
  std::strcpy(c->stringVariables[2], "hello");
  c->stackDepth = 2;
  c->valueStack[0] = 9;
  c->valueStack[1] = 8;
  c->systemMemory[509] = 4;
  c->systemMemory[511] = 6;
  std::strcpy(c->playerName.szName, "name");
  c->playerName.lNameLength = 4;
  c->history.lCount = 2;
  std::strcpy(c->history.entries[1].szText, "line");
  std::strcpy(c->saveBuffer.szSaveText, "the message");
  c->saveBuffer.lLoadAfter = -1;
  for (uint32_t point : {100u, 200u, 300u}) AdvDataEntryPush(c, ADV_TAG_DATA_ENTRY, point, ADV_RETURN_CLICK);
  AdvSavePointTake(c, 40);
  const std::vector<uint8_t> first = Held();

  AdvScriptReset(c);
  std::memset(c->stringVariables, 0, sizeof c->stringVariables);
  c->systemMemory[509] = 0;
  ASSERT_EQ(AdvSnapshotRead(c), 1);
  EXPECT_EQ(c->userMemory[0], 11);
  EXPECT_EQ(c->userMemory[1023], -5);
  EXPECT_STREQ(c->stringVariables[2], "hello");
  EXPECT_EQ(c->stackDepth, 2);
  EXPECT_EQ(c->valueStack[1], 8);
  EXPECT_EQ(c->systemMemory[509], 0);  // held for the load commands instead
  EXPECT_EQ(c->historyIds[0], 4);
  EXPECT_EQ(c->historyIds[1], 6);
  EXPECT_STREQ(c->playerName.szName, "name");
  EXPECT_EQ(c->history.lCount, 2);
  EXPECT_STREQ(c->history.entries[1].szText, "line");
  EXPECT_EQ(c->vm.scriptPoint, 40u);
  // The three call records: newest first again, all of kind 0.
  ASSERT_EQ(KuvListGetDataCount(c->retStack, ADV_TAG_DATA_ENTRY), 3);
  for (int i = 0; i < 3; ++i) {
    const DataEntry* e = static_cast<const DataEntry*>(KuvListGetData(c->retStack, ADV_TAG_DATA_ENTRY, i));
    EXPECT_EQ(e->dwReturnPoint, 300u - 100u * i);
    EXPECT_EQ(e->lKind, ADV_RETURN_CONTINUE);
  }
  c->systemMemory[509] = c->historyIds[0];  // as the load commands put it back
  AdvSavePointTake(c, 40);
  const std::vector<uint8_t> second = Held();
  ASSERT_EQ(second.size(), first.size());
  size_t differs = 0;
  while (differs < first.size() && first[differs] == second[differs]) ++differs;
  EXPECT_EQ(differs, first.size()) << "first difference at byte " << differs;
}

TEST_F(SnapshotTest, APieceThatDoesNotFitStopsTheWritingAndInvalidates) {
  StartIdle();
  AdvSaveBuffer& s = ctx()->saveBuffer;
  advtest::LogCapture log;
  s.lSnapshotPosition = ADV_SNAPSHOT_SIZE - 10;
  s.bIncomplete = 0;
  AdvSaveBufferAppend(ctx(), "0123456789AB", 12);
  AdvSaveBufferAppend(ctx(), "x", 1);  // nothing more goes in, and one log line only
  EXPECT_EQ(s.bIncomplete, 1);
  EXPECT_EQ(s.lSnapshotPosition, ADV_SNAPSHOT_SIZE - 10);
  EXPECT_EQ(log.count("save buffer over"), 1);
  EXPECT_EQ(AdvSnapshotRead(ctx()), 0);
}

struct Damage {
  const char* name;
  void (*apply)(std::vector<uint8_t>&);
};

class DamagedSnapshotTest : public SaveTest, public testing::WithParamInterface<Damage> {};

TEST_P(DamagedSnapshotTest, IsRefusedWholeWithOneLine) {
  StartIdle();
  AdvContext* c = ctx();
  c->userMemory[0] = 5;
  std::strcpy(c->stringVariables[0], "kept");
  AdvDataEntryPush(c, ADV_TAG_DATA_ENTRY, 100, ADV_RETURN_CONTINUE);
  AdvSavePointTake(c, 40);
  std::vector<uint8_t> bytes = Held();
  GetParam().apply(bytes);
  AdvScriptReset(c);
  c->userMemory[0] = 1234;  // what the engine holds before the read
  std::strcpy(c->stringVariables[0], "before");
  Hold(bytes);
  advtest::LogCapture log;
  EXPECT_EQ(AdvSnapshotRead(c), 0);
  EXPECT_EQ(log.count("snapshot refused"), 1);
  EXPECT_STREQ(c->stringVariables[0], "before");
  EXPECT_NE(c->userMemory[0], 5);
}

const Damage kDamages[] = {
    {"Truncated", [](std::vector<uint8_t>& b) { b.resize(b.size() - 1); }},
    {"TruncatedInTheHeader", [](std::vector<uint8_t>& b) { b.resize(100); }},
    {"TrailingBytes", [](std::vector<uint8_t>& b) { b.insert(b.end(), 4, 0); }},
    {"ThumbnailSizeMismatch", [](std::vector<uint8_t>& b) { SetWord(b, ADV_SNAPSHOT_WIDTH_OFFSET, 33); }},
    {"ThumbnailLargerThanItsBuffer",
     [](std::vector<uint8_t>& b) {
       SetWord(b, ADV_SNAPSHOT_WIDTH_OFFSET, 64);
       SetWord(b, ADV_SNAPSHOT_BYTES_OFFSET, 64 * 24 * 4);
     }},
    {"ThumbnailSizeBeyondAnyBuffer",  // the size test itself must not overflow
     [](std::vector<uint8_t>& b) {
       SetWord(b, ADV_SNAPSHOT_WIDTH_OFFSET, 0x7FFFFFFF);
       SetWord(b, ADV_SNAPSHOT_WIDTH_OFFSET + 4, 0x7FFFFFFF);
     }},
    {"MemoryStackTooDeep", [](std::vector<uint8_t>& b) { SetWord(b, kMemoryStackDepth, 33); }},
    {"ValueStackTooDeep", [](std::vector<uint8_t>& b) { SetWord(b, kValueDepth, 65); }},
    {"StringWithoutNul", [](std::vector<uint8_t>& b) { std::memset(b.data() + kStrings, 'a', 2047); }},
    {"NameLengthTooLarge", [](std::vector<uint8_t>& b) { SetWord(b, kPlayerName + 32, 40); }},
    {"ScriptPointOutsideTheCode", [](std::vector<uint8_t>& b) { SetWord(b, ADV_SNAPSHOT_POINT_OFFSET, 0x7FFFFFF0); }},
    {"ScriptPointOffTheWordGrid", [](std::vector<uint8_t>& b) { SetWord(b, ADV_SNAPSHOT_POINT_OFFSET, 42); }},
    {"LoadAfterOutsideTheCode", [](std::vector<uint8_t>& b) { SetWord(b, ADV_SNAPSHOT_POINT_OFFSET + 4, 0x7FFFFFF0); }},
    {"LoadAfterOffTheWordGrid", [](std::vector<uint8_t>& b) { SetWord(b, ADV_SNAPSHOT_POINT_OFFSET + 4, 6); }},
    {"LoadAfterNegative", [](std::vector<uint8_t>& b) { SetWord(b, ADV_SNAPSHOT_POINT_OFFSET + 4, uint32_t(-8)); }},
    {"CallPointOffTheWordGrid", [](std::vector<uint8_t>& b) { SetWord(b, b.size() - 4, 102); }},
    {"CallCountTooLarge", [](std::vector<uint8_t>& b) { SetWord(b, b.size() - 8, 1000); }},
    {"CallPointOutsideTheCode", [](std::vector<uint8_t>& b) { SetWord(b, b.size() - 4, 0x7FFFFFF0); }},
};
INSTANTIATE_TEST_SUITE_P(Cases, DamagedSnapshotTest, testing::ValuesIn(kDamages),
                         [](const testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

// None (-1), label 0 (the first code word) and any word of the code are load-after offsets a
// script can have set, and all of them read back.
TEST_F(SnapshotTest, EveryLoadAfterOffsetInsideTheCodeIsAccepted) {
  StartIdle();
  for (const int32_t offset : {-1, 0, 8, 100}) {
    ctx()->saveBuffer.lLoadAfter = offset;
    AdvSavePointTake(ctx(), 40);
    std::vector<uint8_t> bytes = Held();
    AdvScriptReset(ctx());
    Hold(bytes);
    EXPECT_EQ(AdvSnapshotRead(ctx()), 1) << offset;
    EXPECT_EQ(ctx()->saveBuffer.lLoadAfter, offset);
  }
}

TEST_F(SnapshotTest, ABacklogCountAboveItsTableIsRefused) {
  StartIdle();
  AdvSavePointTake(ctx(), 40);
  std::vector<uint8_t> bytes = Held();
  // The backlog count sits right before the 128 entries that precede the window and later blocks.
  const size_t tail = 4 /*window*/ + 196 /*idle action sets*/ + 4;
  const size_t count = bytes.size() - tail - size_t(ADV_HISTORY_ENTRIES) * ADV_BACKLOG_ENTRY_SIZE - 4;
  ASSERT_EQ(WordAt(bytes, count), 0u);
  SetWord(bytes, count, 129);
  Hold(bytes);
  EXPECT_EQ(AdvSnapshotRead(ctx()), 0);
}

// The player name piece: 32 name bytes, the length and the changed flag. A name of all 32 bytes
// has no NUL and its length is 32; such a snapshot reads back whole.
TEST_F(SnapshotTest, AFullLengthPlayerNameReadsBack) {
  StartIdle();
  AdvSavePointTake(ctx(), 40);
  std::vector<uint8_t> bytes = Held();
  const char name[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";  // 32 bytes
  std::memcpy(bytes.data() + kPlayerName, name, 32);
  SetWord(bytes, kPlayerName + 32, 32);
  SetWord(bytes, kPlayerName + 36, 1);
  AdvScriptReset(ctx());
  Hold(bytes);
  ASSERT_EQ(AdvSnapshotRead(ctx()), 1);
  EXPECT_EQ(std::memcmp(ctx()->playerName.szName, name, 32), 0);
  EXPECT_EQ(ctx()->playerName.lNameLength, 32);
  EXPECT_EQ(ctx()->playerName.bChanged, 1);

  // Written again, the piece has those bytes at its offset.
  AdvSavePointTake(ctx(), 40);
  const std::vector<uint8_t> again = Held();
  EXPECT_EQ(std::memcmp(again.data() + kPlayerName, name, 32), 0);
  EXPECT_EQ(WordAt(again, kPlayerName + 32), 32u);
  EXPECT_EQ(WordAt(again, kPlayerName + 36), 1u);

  // A length beyond the field is not a name this system writes.
  SetWord(bytes, kPlayerName + 32, 33);
  AdvScriptReset(ctx());
  Hold(bytes);
  EXPECT_EQ(AdvSnapshotRead(ctx()), 0);
}

}  // namespace
}  // namespace save_test
