// The virtual clock and scripted input, frame by frame.
#include <gtest/gtest.h>

#include <vector>

#include "platform/input.h"
#include "platform/platform_run.h"
#include "platform/task.h"
#include "platform/time.h"
#include "support/temp_folder.h"

namespace {

// What the input calls returned in one frame. Frames count from 1 and the vector from 0, so frame
// 3 is g_frames[2].
struct Frame {
  uint32_t time, push, pull, on, on_ex, ex, wheel;
  int x, y;
};
std::vector<Frame> g_frames;
bool g_clear_at_3 = false;

void record(void*) {
  // Two frames are recorded already, so this is frame 3. Clearing before the readings are taken
  // lets the same frame show the effect.
  if (g_clear_at_3 && g_frames.size() == 2) KuvInputClear();
  g_frames.push_back(Frame{KuvtimeGetTime(), KuvInputGetKeyPush(), KuvInputGetKeyPull(),
                           KuvInputGetKeyOn(), KuvInputGetKeyOnEx(), KuvInputGetKeyEx(),
                           KuvInputGetWheel(), KuvInputGetMouseX(), KuvInputGetMouseY()});
}

int start() {
  int ok = 0;
  KuvTaskCreate(record, nullptr, 4, &ok, 1, 0, "recorder");
  return ok;
}

// Runs FRAMES frames with SCRIPT as the --input file.
void run(const std::string& script, int frames) {
  // The records are shared by all the tests here, so those of the previous run must go first.
  g_frames.clear();
  const advtest::TempFolder temp_folder;
  const std::string folder = temp_folder.str();
  platform_test::write_text(folder + "/input.txt", script);
  ASSERT_EQ(platform_test::run_headless(
                {"--frames", std::to_string(frames), "--input", folder + "/input.txt"}, start),
            1);
  ASSERT_EQ(g_frames.size(), static_cast<size_t>(frames));
}

TEST(VirtualClock, AdvancesExactlyAFrameEachFrame) {
  // Frame n starts at (n - 1) * 1000 / 60 ms, rounded down. Frame 61 gives exactly 1000, where
  // adding a rounded 16 ms each time would have reached only 960.
  run("", 62);
  EXPECT_EQ(g_frames[0].time, 0u);
  EXPECT_EQ(g_frames[1].time, 16u);   // 16.67 ms
  EXPECT_EQ(g_frames[2].time, 33u);   // 33.33 ms
  EXPECT_EQ(g_frames[3].time, 50u);
  EXPECT_EQ(g_frames[60].time, 1000u);  // no drift after a second
  EXPECT_EQ(g_frames[61].time, 1016u);
}

TEST(ScriptedInput, ClickShowsInPushThenInPull) {
  // One click line makes two events: the press at frame 3 and the release a frame later.
  run("3 click 640 360\n", 6);
  const Frame& before = g_frames[1];
  EXPECT_EQ(before.push, 0u);
  EXPECT_EQ(before.x, -1);  // no pointer yet
  const Frame& down = g_frames[2];  // frame 3
  EXPECT_EQ(down.push, KUV_KEY_LBUTTON);
  EXPECT_EQ(down.pull, 0u);
  EXPECT_EQ(down.on, KUV_KEY_LBUTTON);  // On counts a key pressed in this very frame
  EXPECT_EQ(down.x, 640);
  EXPECT_EQ(down.y, 360);
  const Frame& up = g_frames[3];  // frame 4
  EXPECT_EQ(up.push, 0u);
  EXPECT_EQ(up.pull, KUV_KEY_LBUTTON);
  EXPECT_EQ(up.on, 0u);
  EXPECT_EQ(g_frames[4].pull, 0u);
  EXPECT_EQ(g_frames[4].x, 640);  // the pointer stays where it was
}

TEST(ScriptedInput, EventTable) {
  // Like a click, "key" presses at its frame and releases at the next, while "down" and "up" leave
  // the time between them to the script. At frame 6 two lines share a frame and both must apply.
  run("2 down alt\n"
      "3 key enter\n"
      "4 wheel 1\n"
      "5 wheel -2\n"
      "6 up alt\n"
      "6 down f3\n"
      "7 up f3\n"
      "8 move 10 20\n",
      9);
  // Frames are numbered as in the script. Enter while Alt is held also raises the window mode bit,
  // for that frame only. The wheel lasts one frame and is a 16-bit value, so -2 reads as 65536 - 2
  // = 0xFFFE. F3 lies two bits above F1.
  struct Case {
    int frame;
    uint32_t push, pull, on, ex, wheel;
  } cases[] = {
      {2, KUV_KEY_ALT, 0, KUV_KEY_ALT, 0, 0},
      {3, KUV_KEY_ENTER, 0, KUV_KEY_ALT | KUV_KEY_ENTER, KUV_KEY_EX_WINDOW_MODE, 0},
      {4, 0, KUV_KEY_ENTER, KUV_KEY_ALT, 0, 1},
      {5, 0, 0, KUV_KEY_ALT, 0, 0xFFFE},
      {6, KUV_KEY_F1 << 2, KUV_KEY_ALT, KUV_KEY_F1 << 2, 0, 0},
      {7, 0, KUV_KEY_F1 << 2, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const Frame& f = g_frames[c.frame - 1];
    EXPECT_EQ(f.push, c.push) << "frame " << c.frame;
    EXPECT_EQ(f.pull, c.pull) << "frame " << c.frame;
    EXPECT_EQ(f.on, c.on) << "frame " << c.frame;
    EXPECT_EQ(f.ex, c.ex) << "frame " << c.frame;
    EXPECT_EQ(f.wheel, c.wheel) << "frame " << c.frame;
  }
  EXPECT_EQ(g_frames[7].x, 10);
  EXPECT_EQ(g_frames[7].y, 20);
}

TEST(ScriptedInput, KeyRepeatPulsesInOnEx) {
  run("2 down space\n60 up space\n", 60);
  // Down at frame 2 (16 ms); repeats from 400 ms after it, every 50 ms.
  std::vector<int> pulses;
  for (size_t i = 0; i < g_frames.size(); ++i)
    if (g_frames[i].on_ex & KUV_KEY_SPACE) pulses.push_back(static_cast<int>(i + 1));
  // The press is at 16 ms, so the first repeat is due at 416 ms, where frame 26 starts. The next
  // is due at 466 ms, which frame 28 at 450 ms misses and frame 29 meets.
  ASSERT_GE(pulses.size(), 3u);
  EXPECT_EQ(pulses[0], 2);
  EXPECT_EQ(pulses[1], 26);  // frame 26 starts at 416 ms
  EXPECT_EQ(pulses[2], 29);  // 466 ms
}

TEST(ScriptedInput, ClearHidesAHeldKeyUntilItIsReleased) {
  g_clear_at_3 = true;
  run("2 down lbutton\n5 up lbutton\n7 down lbutton\n", 8);
  // Set back at once, as the flag would otherwise clear the input in every later run.
  g_clear_at_3 = false;
  EXPECT_EQ(g_frames[1].push, KUV_KEY_LBUTTON);
  // The key is still down in the script until frame 5, but after the clear it counts as not held.
  EXPECT_EQ(g_frames[2].on, 0u);    // frame 3: cleared while held
  EXPECT_EQ(g_frames[3].on, 0u);
  EXPECT_EQ(g_frames[4].pull, 0u);  // its release is not reported
  EXPECT_EQ(g_frames[6].push, KUV_KEY_LBUTTON);  // a new press counts again
}

}  // namespace
