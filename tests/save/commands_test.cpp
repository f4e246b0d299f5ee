// The save commands run by scripts: save and load slots, the previous save point, history files
// and the peeks at slot files.
#include <ctime>

#include "advasm/program.h"
#include "os/file.h"
#include "save_fixture.h"

namespace save_test {
namespace {

using advasm::user;

// Each test writes a small script, turns it into a machine with Start, runs it and then checks
// UserMemory, registers, the log and the files in the save folder. Start comes after the last
// script call, because it pads the program and builds the machine from it. Whatever a test
// prepares natively, such as slot files, a save point or preset registers, goes between Start and
// Run, since ctx() needs the machine. Expected script points are 12 plus the point of a label in
// the script.
class SaveCommandsTest : public SaveTest {
 protected:
  // UserMemory[0] := value (register 20 holds 0).
  static void SetUser0(Program& p, int value) { p.mov(user(20), imm(value)); }
};

// The value 1 belongs to the first save point and 2 to the later one, so UserMemory tells which of
// them came back. Run ends with the load: had the script gone on from after_first, it would have
// stored 2 again.
TEST_F(SaveCommandsTest, LoadPrevResumesAtTheEarlierSavePoint) {
  Program p;
  SetUser0(p, 1);
  p.call("save_point", 0, {imm(0)});
  Label after_first = p.label_here();
  p.call("save_point", 0, {imm(1000)});
  SetUser0(p, 2);
  p.call("save_point", 0, {imm(0)});
  p.call("is_prev_data", 6);
  p.call("load", 0, {imm(1000)});
  Start(p);
  advtest::LogCapture log;
  machine_->Run();
  EXPECT_TRUE(log.has("[1] is_prev_data"));  // registers do not survive the load's reset
  EXPECT_EQ(ctx()->userMemory[0], 1);
  EXPECT_EQ(ctx()->vm.scriptPoint, 12 + machine_->point(after_first));
  EXPECT_EQ(ctx()->saveBuffer.lPreviousLength, 0);  // dropped by the load
  EXPECT_EQ(ctx()->saveBuffer.bValid, 1);            // the restored state is the snapshot now
  EXPECT_EQ(ctx()->saveBuffer.lSnapshotPoint, int32_t(12 + machine_->point(after_first)));
}

// The 5 is stored after the save, so the 1 found at the end can only come from the slot file.
TEST_F(SaveCommandsTest, SaveAndLoadASlot) {
  Program p;
  p.call("save", 0, {imm(3), imm(1)});  // no save point yet: nothing written
  SetUser0(p, 1);
  p.call("save_point", 0, {imm(0)});
  // The label stands before the save call, because a slot file holds the snapshot of the last save
  // point and a load resumes there, not behind the save.
  Label resumed = p.label_here();
  p.call("save", 0, {imm(3), imm(1)});
  p.call("get_new_savefile", 6);
  p.call("is_save", 7, {imm(-1)});
  SetUser0(p, 5);
  p.call("load", 0, {imm(3)});
  Start(p);
  ASSERT_FALSE(std::filesystem::exists(File("save003.dat")));
  advtest::LogCapture log;
  machine_->Run();
  EXPECT_TRUE(log.has("[3] get_new_savefile"));
  EXPECT_TRUE(log.has("[1] is_save -1"));
  EXPECT_EQ(ctx()->userMemory[0], 1);
  EXPECT_EQ(ctx()->vm.scriptPoint, 12 + machine_->point(resumed));
  EXPECT_EQ(Read("save003.dat").size(), kFreshSnapshot);
}

struct BadFile {
  const char* name;
  int cut;  // bytes cut off the end; -1 no file
};

// The base already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring a second Test base.
class RefusedSlotTest : public SaveCommandsTest, public testing::WithParamInterface<BadFile> {};

TEST_P(RefusedSlotTest, RestoresNothingAndLeavesTheEngineReset) {
  Program p;
  SetUser0(p, 9);
  p.call("load", 0, {imm(4)});
  // A refused load leaves the script point here, behind the call, and not at the 12 of the
  // snapshot.
  Label after = p.label_here();
  Start(p);
  ctx()->userMemory[0] = 1;
  AdvSavePointTake(ctx(), 12);
  if (GetParam().cut >= 0) {
    ASSERT_EQ(AdvSaveFileWrite(ctx(), AdvSlotPath(4).c_str()), 1);
    std::vector<uint8_t> bytes = Read("save004.dat");
    // The cut is made in a file the engine wrote itself, so the bytes before it are valid and the
    // length is the only thing wrong.
    bytes.resize(bytes.size() - size_t(GetParam().cut));
    Write("save004.dat", bytes);
  }
  advtest::LogCapture log;
  machine_->Run();
  EXPECT_TRUE(log.has("load : slot 4 not restored"));
  EXPECT_EQ(ctx()->userMemory[0], 0);  // reset, not the file's 1 nor the 9 before
  EXPECT_EQ(ctx()->vm.scriptPoint, 12 + machine_->point(after));
}

// A whole file has 145804 bytes: Truncated leaves 145801 of them and HeaderOnly leaves 100.
const BadFile kBadFiles[] = {{"Missing", -1}, {"Truncated", 3}, {"HeaderOnly", int(kFreshSnapshot) - 100}};
// The case name becomes the end of the test name, so it has to be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, RefusedSlotTest, testing::ValuesIn(kBadFiles),
                         [](const testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

TEST_F(SaveCommandsTest, HistorySaveAndLoad) {
  Program p;
  SetUser0(p, 3);
  p.call("save_point", 0, {imm(0)});
  Label resumed = p.label_here();
  p.call("history_save", 0);
  SetUser0(p, 4);
  p.call("history_load", 8, {imm(2)});  // missing: nothing changes
  p.call("history_load", 9, {imm(1)});
  Start(p);
  // Without this flag a history save writes nothing.
  ctx()->backlogOptions.bJumpButtons = 1;
  ctx()->systemMemory[509] = 0;
  machine_->Run();
  EXPECT_TRUE(std::filesystem::exists(File("hist00000001.dat")));
  EXPECT_EQ(machine_->reg(9), -1);
  EXPECT_EQ(ctx()->userMemory[0], 3);
  // This holds the id of the history file and keeps it across the load, while UserMemory goes back
  // to 3.
  EXPECT_EQ(ctx()->systemMemory[509], 1);
  EXPECT_EQ(ctx()->vm.scriptPoint, 12 + machine_->point(resumed));
}

TEST_F(SaveCommandsTest, PeeksReadTheSlotFile) {
  Program p;
  p.call("save_get_usermemory", 6, {imm(2), imm(5)});
  p.call("save_get_usermemory", 7, {imm(2), imm(1024)});  // outside UserMemory: unchanged
  p.call("save_get_usermemory", 8, {imm(9), imm(5)});     // missing file: unchanged
  p.call("is_save_lock", 9, {imm(2)});
  p.call("is_history_file", 10, {imm(1)});
  p.call("is_history_file", 11, {imm(2)});
  p.call("save_get_date", 0, {imm(2), imm(0), imm(1), imm(2), imm(3)});
  p.call("save_get_time", 0, {imm(2), imm(4), imm(5), imm(4096)});  // index outside TempMemory ignored
  Start(p);
  ctx()->userMemory[5] = 42;
  AdvSavePointTake(ctx(), 12);
  ASSERT_EQ(AdvSaveFileWrite(ctx(), AdvSlotPath(2).c_str()), 1);
  ASSERT_EQ(AdvSlotLock(2, 6), 1);
  // One byte is enough, because is_history_file does not need a loadable file.
  Write("hist00000001.dat", {1});
  // Sunday 2026-12-20 10:20:30 in local time.
  std::tm tm = {};
  // tm_year counts from 1900 and tm_mon from 0, and tm_isdst -1 leaves daylight saving time to
  // mktime.
  tm.tm_year = 126, tm.tm_mon = 11, tm.tm_mday = 20, tm.tm_hour = 10, tm.tm_min = 20, tm.tm_sec = 30, tm.tm_isdst = -1;
  adv::os::FileTimes times;
  times.last_access = times.last_write = int64_t(std::mktime(&tm)) * 1000000000;
  const int fd = adv::os::open_file(AdvSlotPath(2).c_str(), adv::os::kWrite, adv::os::Disposition::open_existing);
  // The times are set after the write and the lock, which both touch the file.
  adv::os::set_file_times(fd, times);
  adv::os::close_file(fd);
  // Presets that no peek would return, so an untouched register can be told from one set to 0.
  machine_->data()->ctx.registers[7] = -7;
  machine_->data()->ctx.registers[8] = -8;
  machine_->Run();
  EXPECT_EQ(machine_->reg(6), 42);
  EXPECT_EQ(machine_->reg(7), -7);
  EXPECT_EQ(machine_->reg(8), -8);
  EXPECT_EQ(machine_->reg(9), 6);
  EXPECT_EQ(machine_->reg(10), 1);
  EXPECT_EQ(machine_->reg(11), 0);
  const int32_t* t = ctx()->tempMemory;
  EXPECT_EQ(t[0], 2026);
  EXPECT_EQ(t[1], 12);
  EXPECT_EQ(t[2], 20);
  EXPECT_EQ(t[3], 0);  // Sunday
  EXPECT_EQ(t[4], 10);
  EXPECT_EQ(t[5], 20);
}

}  // namespace
}  // namespace save_test
