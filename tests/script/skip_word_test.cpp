// The skip word: skip mode, advance input (wheel, click, Enter, Space), Ctrl, the click latch,
// begin-skip and the fast skips.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/input.h"
#include "script/interpreter.h"
#include "support/engine_machine.h"

namespace {

using advtest::ScriptMachine;

// Checks the word isAdvSkipIs returns once BeginInputFrame has taken in a frame's input. Each case
// gets a fresh machine whose script is just op_end, sets state or queues keys, begins the frame
// and compares the word. One table covers single frames; the other keeps one machine over several,
// where the latch, release mode and begin-skip carry a click from frame to frame.
advasm::Program Empty() {
  advasm::Program p;
  p.end();
  return p;
}

struct OneFrameCase {
  const char* name;
  std::function<void(ScriptMachine&)> setup;  // state and the input of the frame
  // Bits add up: 1 for skip mode, 4 for Ctrl, 8 for advance input, so all three give 13. The fast
  // skips give -33 (~32) and -17 (~16) instead, negative words in which those three bits are set
  // as well.
  int expected;
};

TEST(SkipWord, OneFrame) {
  const OneFrameCase cases[] = {
      {"nothing", [](ScriptMachine&) {}, 0},
      {"skip mode", [](ScriptMachine& m) { m.ctx()->skipMode = 1; }, 1},
      {"wheel toward the player", [](ScriptMachine& m) { m.Wheel(1); }, 8},
      {"wheel away", [](ScriptMachine& m) { m.Wheel(-1); }, 0},
      {"click", [](ScriptMachine& m) { m.KeyDown(KUV_KEY_LBUTTON); }, 8},
      {"enter", [](ScriptMachine& m) { m.KeyDown(KUV_KEY_ENTER); }, 8},
      {"space", [](ScriptMachine& m) { m.KeyDown(KUV_KEY_SPACE); }, 8},
      {"enter with alt held", [](ScriptMachine& m) { m.KeyDown(KUV_KEY_ALT | KUV_KEY_ENTER); }, 0},
      {"escape is no advance", [](ScriptMachine& m) { m.KeyDown(KUV_KEY_ESCAPE); }, 0},
      {"ctrl held", [](ScriptMachine& m) { m.KeyDown(KUV_KEY_CTRL); }, 4},
      {"skip mode, ctrl and click", [](ScriptMachine& m) {
         m.ctx()->skipMode = 1;
         m.KeyDown(KUV_KEY_CTRL | KUV_KEY_LBUTTON);
       }, 13},
      {"release mode ignores the press", [](ScriptMachine& m) {
         m.ctx()->buttons.bReleaseMode = 1;
         m.KeyDown(KUV_KEY_LBUTTON);
       }, 0},
      {"scene skip", [](ScriptMachine& m) { m.ctx()->sceneSkip = 1; }, -33},
      {"history skip", [](ScriptMachine& m) { m.ctx()->historySkip = 1; }, -17},
      {"scene skip wins", [](ScriptMachine& m) { m.ctx()->sceneSkip = m.ctx()->historySkip = 1; }, -33},
  };
  for (const OneFrameCase& c : cases) {
    ScriptMachine m(Empty());
    c.setup(m);
    m.BeginInputFrame();
    EXPECT_EQ(isAdvSkipIs(), c.expected) << c.name;
  }
}

// Several frames: SETUP before the first, INPUT[i] queued before frame i, EXPECTED[i] after it.
struct FramesCase {
  const char* name;
  std::function<void(ScriptMachine&)> setup;
  std::vector<std::function<void(ScriptMachine&)>> input;
  // Needs at least as many entries as input: the loop counts by input and indexes this without a
  // check.
  std::vector<int> expected;
};

TEST(SkipWord, OverFrames) {
  auto none = [](ScriptMachine&) {};
  auto down = [](ScriptMachine& m) { m.KeyDown(KUV_KEY_LBUTTON); };
  auto up = [](ScriptMachine& m) { m.KeyUp(KUV_KEY_LBUTTON); };
  // Clears the held bits along with the flag; the frame begun after it reads 0 where the one
  // before read 8.
  auto end_skip = [](ScriptMachine& m) { m.ctx()->beginSkip = 0; m.ctx()->beginSkipBits = 0; };
  const FramesCase cases[] = {
      {"release mode counts the release", [](ScriptMachine& m) { m.ctx()->buttons.bReleaseMode = 1; },
       {down, up, none}, {0, 8, 0}},
      {"a click without latch lasts one frame", none, {down, up, none}, {8, 0, 0}},
      {"latched click stays", [](ScriptMachine&) { AdvClickLatch = {1, 0, 1}; },
       {down, up, none}, {8, 8, 8}},
      {"latch not armed keeps nothing", [](ScriptMachine&) { AdvClickLatch = {1, 0, 0}; },
       {down, up, none}, {8, 0, 0}},
      {"latch only in the main script", [](ScriptMachine&) {
         // The same latch as in the case that reads 8, 8, 8; only the run mode differs, and the
         // click is gone after one frame.
         AdvClickLatch = {1, 0, 1};
         vm_run_mode = ADV_RUN_BUTTON;
       },
       {down, up, none}, {8, 0, 0}},
      {"begin-skip keeps the click until end_skip", [](ScriptMachine& m) { m.ctx()->beginSkip = 1; },
       {none, down, up, none, end_skip}, {0, 8, 8, 8, 0}},
  };
  for (const FramesCase& c : cases) {
    ScriptMachine m(Empty());
    c.setup(m);
    for (size_t i = 0; i < c.input.size(); ++i) {
      c.input[i](m);
      m.BeginInputFrame();
      EXPECT_EQ(isAdvSkipIs(), c.expected[i]) << c.name << " frame " << i;
    }
    // The run mode is set outside the machine object, so it is put back to keep one case's button
    // mode out of the next case and later tests.
    vm_run_mode = ADV_RUN_MAIN;
  }
}

}  // namespace
