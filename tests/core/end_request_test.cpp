// A script that never yields can be ended: --frames and the input's quit end it from inside the
// frame, an end label that never yields gives up after a frame's worth, and the system files are
// written each time.
#include <gtest/gtest.h>

#include "support/engine_run.h"

namespace {

using advtest::GameFolder;
using advtest::GameRun;

TEST(EndRequest, AScriptThatNeverYieldsEnds) {
  const struct {
    const char* name;
    bool hang_in_end_label;
    int frames;
    const char* input;
  } cases[] = {
      {"--frames reached", false, 4, ""},
      {"the input's quit", false, 1000000, "6 quit\n"},
      {"an end label that never yields", true, 1000000, ""},
  };
  for (const auto& c : cases) {
    GameFolder game(advtest::NeverYielding(c.hang_in_end_label));
    GameRun run = advtest::Frames(c.frames);
    run.input = c.input;
    advtest::GameResult r = game.Run(run);
    if (!c.hang_in_end_label) {
      EXPECT_GT(r.last->registers[0], 1000000) << c.name;  // it did spin
    }
    EXPECT_EQ(advtest::SavedSystemMemory(game.save(), 20), 7) << c.name;  // the end label ran
  }
}

}  // namespace
