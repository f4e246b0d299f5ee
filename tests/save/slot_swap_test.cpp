// move_file's swap of two slot files when a run dies in the middle of it: a child process runs
// the swap and dies before any one of its file operations (also inside a move, between the link
// of the new name and the removal of the old), a second child dies in the same way while it
// mends that, and the mending of the next start must leave each slot with its old or its new file.
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "save_fixture.h"

namespace save_test {
namespace {

namespace fs = std::filesystem;

// The primitive file operations of the swap, counted; the child dies before number g_crashAt.
int g_operations = 0, g_crashAt = -1;
constexpr int kDied = 3;

void Operation() {
  if (g_operations++ == g_crashAt) _exit(kDied);
}
bool CrashingMove(const char* from, const char* to) {
  Operation();
  if (link(from, to) != 0) return false;
  Operation();
  return unlink(from) == 0;
}
bool CrashingWrite(const char* path, const void* data, size_t size) {
  Operation();
  return adv::os::write_file_atomic(path, data, size);
}

// Runs WORK in a child that dies before its CRASH_AT-th operation; true when it died there, false
// when it reached its end first.
bool DiesAt(void (*work)(), int crash_at) {
  const pid_t pid = fork();
  if (pid == 0) {
    g_operations = 0;
    g_crashAt = crash_at;
    AdvSaveMoveFile = CrashingMove;
    AdvSaveWriteFile = CrashingWrite;
    work();
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == kDied;
}

int32_t g_a = 0, g_b = 0;

struct SwapCase {
  const char* name;
  int32_t a, b;
  const char* a_file;  // contents of a's and b's files before the swap (null: none)
  const char* b_file;
};

const SwapCase kSwaps[] = {
    {"BothFiles", 2, 7, "two", "seven"},
    {"OnlyAsFile", 2, 7, "two", nullptr},
    {"OnlyBsFile", 2, 7, nullptr, "seven"},
    {"ToSlotMinusOne", -1, 7, nullptr, "seven"},
};

class SlotSwapCrash : public SaveTest, public testing::WithParamInterface<SwapCase> {
 protected:
  std::string NameOf(int32_t slot) const {
    char name[32];
    std::snprintf(name, sizeof name, "save%03d.dat", slot);
    return name;
  }
  void Lay(const char* a_file, const char* b_file) {
    for (const fs::directory_entry& e : fs::directory_iterator(folder_.path())) fs::remove(e.path());
    if (a_file) Put(NameOf(GetParam().a), a_file);
    if (b_file) Put(NameOf(GetParam().b), b_file);
  }
  void Put(const std::string& name, const std::string& text) { Write(name, std::vector<uint8_t>(text.begin(), text.end())); }
  // Every file of the save folder with its contents.
  std::map<std::string, std::string> Folder() const {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& e : fs::directory_iterator(folder_.path())) {
      const std::vector<uint8_t> bytes = Read(e.path().filename().string());
      files[e.path().filename().string()] = std::string(bytes.begin(), bytes.end());
    }
    return files;
  }
  std::map<std::string, std::string> State(const char* a_file, const char* b_file) const {
    std::map<std::string, std::string> files;
    if (a_file) files[NameOf(GetParam().a)] = a_file;
    if (b_file) files[NameOf(GetParam().b)] = b_file;
    return files;
  }
};

TEST_P(SlotSwapCrash, EverySlotHoldsItsOldOrItsNewFile) {
  StartIdle();
  const SwapCase& c = GetParam();
  g_a = c.a;
  g_b = c.b;
  const auto old_state = State(c.a_file, c.b_file), new_state = State(c.b_file, c.a_file);
  int swaps = 0;
  for (int crash = 0;; ++crash) {
    Lay(c.a_file, c.b_file);
    if (!DiesAt([] { AdvSlotMove(g_a, g_b); }, crash)) break;  // the swap ran to its end
    // The mending dies too, at each of its own operations in turn, before the next start's.
    for (int again = 0;; ++again) {
      if (again > 0) {  // the same cut again (files linked under two names stay so)
        Lay(c.a_file, c.b_file);
        ASSERT_TRUE(DiesAt([] { AdvSlotMove(g_a, g_b); }, crash));
      }
      const bool died = DiesAt([] { AdvSlotSwapRecover(); }, again);
      ASSERT_TRUE(AdvSlotSwapRecover()) << "crash " << crash << ", again " << again;
      const auto after = Folder();
      EXPECT_TRUE(after == old_state || after == new_state) << "crash " << crash << ", again " << again;
      ++swaps;
      if (!died) break;
    }
  }
  EXPECT_GE(swaps, 2);  // the swap had operations to die at
  EXPECT_EQ(Folder(), new_state);  // the last child swapped in full
}

INSTANTIATE_TEST_SUITE_P(Cases, SlotSwapCrash, testing::ValuesIn(kSwaps),
                         [](const testing::TestParamInfo<SwapCase>& info) { return std::string(info.param.name); });

using SlotSwap = SaveTest;

bool FailingWrite(const char*, const void*, size_t) { return false; }

TEST_F(SlotSwap, AJournalThatCannotBeWrittenMovesNothing) {
  StartIdle();
  Write("save002.dat", {2});
  Write("save007.dat", {7});
  AdvSaveWriteFile = FailingWrite;
  EXPECT_EQ(AdvSlotMove(2, 7), 0);
  EXPECT_EQ(Read("save002.dat"), std::vector<uint8_t>{2});
  EXPECT_EQ(Read("save007.dat"), std::vector<uint8_t>{7});
}

// A save_tmp.dat that no journal claims (a damaged journal counts as none) no longer blocks
// every later swap: it is kept aside, and the swap goes on.
TEST_F(SlotSwap, AnUnclaimedTemporaryFileIsKeptAside) {
  StartIdle();
  for (const std::vector<uint8_t>& journal : {std::vector<uint8_t>{}, std::vector<uint8_t>{'s', 'w', 'a', 'p', 1}}) {
    for (const fs::directory_entry& e : fs::directory_iterator(folder_.path())) fs::remove(e.path());
    Write("save_tmp.dat", {9});
    if (!journal.empty()) Write(kAdvSwapJournal, journal);
    Write("save002.dat", {2});
    Write("save007.dat", {7});
    EXPECT_EQ(AdvSlotMove(2, 7), 1);
    EXPECT_EQ(Read("save002.dat"), std::vector<uint8_t>{7});
    EXPECT_EQ(Read("save007.dat"), std::vector<uint8_t>{2});
    EXPECT_EQ(Read("save_tmp-1.dat"), std::vector<uint8_t>{9});
    EXPECT_FALSE(fs::exists(File("save_tmp.dat")));
    EXPECT_FALSE(fs::exists(File(kAdvSwapJournal)));
  }
}

// A journal left after the last move (the run died before removing it) changes nothing more.
TEST_F(SlotSwap, AJournalOfAFinishedSwapChangesNothing) {
  StartIdle();
  Write("save002.dat", {2});
  Write("save007.dat", {7});
  ASSERT_EQ(AdvSlotMove(2, 7), 1);
  Write(kAdvSwapJournal, {'s', 'w', 'a', 'p', 2, 0, 0, 0, 7, 0, 0, 0});
  EXPECT_TRUE(AdvSlotSwapRecover());
  EXPECT_EQ(Read("save002.dat"), std::vector<uint8_t>{7});
  EXPECT_EQ(Read("save007.dat"), std::vector<uint8_t>{2});
  EXPECT_FALSE(fs::exists(File(kAdvSwapJournal)));
}

}  // namespace
}  // namespace save_test
