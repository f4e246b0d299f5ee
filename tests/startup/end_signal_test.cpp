// A game whose script never yields, run by advrun as a child: SIGTERM, SIGINT and SIGHUP end it
// as closing the window does, and so does --frames; the end label runs and system.dat,
// access.dat and config.dat are written.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>

#include "advasm/program.h"
#include "startup/game_run.h"
#include "startup/file_io.h"
#include "support/engine_run.h"

namespace {

using startup_test::GameRun;
using startup_test::GameSpec;
using startup_test::ReadFile;

namespace fs = std::filesystem;

// The never-yielding script of the test support, with the game's build stamp.
void WriteSpinningScript(const GameRun& run) {
  advasm::Program p = advtest::NeverYielding();
  p.set_stamp(100);
  p.write(run.game());
}

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// What an ended run leaves in the save folder.
void ExpectSavedAsAtTheEnd(const GameRun& run, const std::string& name) {
  EXPECT_EQ(advtest::SavedSystemMemory(run.save(), 20), 7) << name;
  EXPECT_TRUE(fs::exists(run.save() + "/access.dat")) << name;
  EXPECT_TRUE(fs::exists(run.save() + "/config.dat")) << name;
}

TEST(EndSignal, EndsAScriptThatNeverYields) {
  const struct {
    const char* name;
    int signal;
  } cases[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}};
  for (const auto& c : cases) {
    GameRun run(GameSpec{.product = std::string("Spin ") + c.name});
    WriteSpinningScript(run);
    const std::string output = run.home() + "/output.txt";
    const pid_t child = run.Start({}, 100000000, output);
    ASSERT_GT(child, 0);
    // The run has kept the frame for a second: the line that tells why the game stands still.
    bool spinning = false;
    for (int i = 0; i < 6000 && !spinning; ++i) {
      spinning = ReadFile(output).find("script runs without yielding") != std::string::npos;
      if (!spinning) usleep(10000);
    }
    EXPECT_TRUE(spinning) << c.name;
    kill(child, c.signal);
    EXPECT_EQ(startup_test::WaitFor(child), 0) << c.name;
    EXPECT_EQ(Count(ReadFile(output), "script runs without yielding"), 1) << c.name;
    ExpectSavedAsAtTheEnd(run, c.name);
  }
}

TEST(EndSignal, FramesEndAScriptThatNeverYields) {
  GameRun run(GameSpec{.product = "Spin frames"});
  WriteSpinningScript(run);
  EXPECT_EQ(run.Run({}, 5), 0) << run.output();
  ExpectSavedAsAtTheEnd(run, "--frames");
}

}  // namespace
