// A game killed (SIGKILL) again and again while it swaps slot files and saves: after every kill
// the next start mends the save folder, and every slot then holds a whole file, old or new.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "advasm/source.h"
#include "startup/game_run.h"
#include "startup/file_io.h"

namespace {

namespace fs = std::filesystem;
using startup_test::GameRun;
using startup_test::ReadFile;
using startup_test::WriteFile;

// Says "ready" once started (the start-up has mended the folder by then), waits for go.txt, then
// swaps slots 0..3 around and saves the count of its rounds into slots 4 and 5, for ever.
constexpr char kScript[] = R"(.stamp 100
.entry start
start:  call text_file_save, r1, "ready.txt", "x"
poll:   call file_exist, r2, "go.txt"
        jz idle, r2
        jmp work
idle:   call wait_frame, r0
        jmp poll
work:   add user[r9], 1
        call move_file, r1, 0, 1
        call move_file, r1, 2, 3
        call save_point, r1, 0
        call save, r1, 4, 0
        call move_file, r1, 1, 2
        call save, r1, 5, 0
        call move_file, r1, 3, 0
        call wait_frame, r0
        jmp work
)";

constexpr size_t kNBytesOffset = 4124, kThumbnailOffset = 4132;

uint32_t WordAt(const std::string& bytes, size_t offset) {
  uint32_t v = 0;
  if (offset + 4 <= bytes.size()) std::memcpy(&v, bytes.data() + offset, 4);
  return v;
}

std::string SlotFile(int n) { return "slot file " + std::to_string(n) + std::string(1000, char('a' + n)); }

class KilledGame : public testing::Test {
 protected:
  void SetUp() override {
    advasm::AssembleSource(kScript, "crash.asm").write(run_.game());
    fs::create_directories(run_.save());
    for (int n = 0; n < 4; ++n) WriteFile(Slot(n), SlotFile(n));
  }
  std::string Slot(int n) const {
    char name[32];
    std::snprintf(name, sizeof name, "/save%03d.dat", n);
    return run_.save() + name;
  }
  // Starts the game and waits until it has started its script.
  pid_t StartReady() {
    fs::remove(run_.save() + "/ready.txt");
    const pid_t pid = run_.Start({}, 100000000, run_.home() + "/out" + std::to_string(starts_++) + ".txt");
    EXPECT_GT(pid, 0);
    EXPECT_TRUE(startup_test::AppearsSoon(run_.save() + "/ready.txt"));
    return pid;
  }
  // What a crash may never leave after the next start: slots 0..3 hold the four files in some
  // order, slots 4 and 5 nothing or a whole snapshot, no swap or write is left unfinished.
  void ExpectWhole(const std::string& when, size_t snapshot_size) {
    std::vector<std::string> files, expected;
    for (int n = 0; n < 4; ++n) {
      files.push_back(ReadFile(Slot(n)));
      expected.push_back(SlotFile(n));
    }
    std::sort(files.begin(), files.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files, expected) << when;
    for (int n : {4, 5}) {
      if (!fs::exists(Slot(n))) continue;
      const std::string save = ReadFile(Slot(n));
      EXPECT_EQ(save.size(), snapshot_size) << when << ", slot " << n;
      EXPECT_GE(WordAt(save, kThumbnailOffset + WordAt(save, kNBytesOffset)), 1u) << when << ", slot " << n;
    }
    for (const fs::directory_entry& e : fs::directory_iterator(run_.save())) {
      const std::string name = e.path().filename().string();
      EXPECT_TRUE(name != "save_tmp.dat" && name != "save_swap.dat" && e.path().extension() != ".tmp")
          << when << ": " << name;
    }
  }
  // How often the starts had something to mend.
  int Mended() const {
    int mended = 0;
    for (int i = 0; i < starts_; ++i) {
      const std::string out = ReadFile(run_.home() + "/out" + std::to_string(i) + ".txt");
      if (out.find("cut short by a crash") != std::string::npos ||
          out.find("unfinished temporary files") != std::string::npos)
        ++mended;
    }
    return mended;
  }

  GameRun run_;
  int starts_ = 0;
};

TEST_F(KilledGame, EverySlotHoldsAWholeOldOrNewFile) {
  // A first round that ends normally gives the size of a whole snapshot.
  WriteFile(run_.game() + "/go.txt", std::string("go"));
  ASSERT_EQ(run_.Run({}, 8), 0) << run_.output();
  const size_t snapshot_size = ReadFile(Slot(4)).size();
  ASSERT_GT(snapshot_size, kThumbnailOffset);
  fs::remove(run_.game() + "/go.txt");

  constexpr int kKills = 24;
  pid_t pid = StartReady();
  for (int kill_number = 0; kill_number < kKills; ++kill_number) {
    WriteFile(run_.game() + "/go.txt", std::string("go"));
    // Spread the kills over the rounds: 0 to 47 ms after the script was let go.
    usleep(useconds_t((kill_number * 13) % 48) * 1000);
    kill(pid, SIGKILL);
    startup_test::WaitFor(pid);
    fs::remove(run_.game() + "/go.txt");
    pid = StartReady();  // the start-up mends the folder before the script says it is ready
    ExpectWhole("after kill " + std::to_string(kill_number), snapshot_size);
  }
  kill(pid, SIGKILL);
  startup_test::WaitFor(pid);
  EXPECT_GE(Mended(), 1) << "no kill landed in a swap or a write";
}

}  // namespace
