// Window family calls of a headless run, and key cancelling and cursor placement.
#include <gtest/gtest.h>

#include "platform/input.h"
#include "platform/platform_run.h"
#include "platform/task.h"
#include "platform/window.h"
#include "support/temp_folder.h"

namespace {

// Runs a headless session of six frames in which a task counts g_frame up and checks window,
// desktop, cursor and key calls at set frames. The test writes the input script, and
// start_refusing creates the counting task and a second one that turns window changing off. The
// frames build on each other: frame 4 cancels Ctrl, frame 5 lifts the cancel, and frame 6 reads
// the keys with window changing refused.
int g_frame = 0;

void window_step(void*) {
  ++g_frame;
  if (g_frame == 2) {
    EXPECT_EQ(IsActive(), 1);
    EXPECT_EQ(KuvCheckWindowMode(), 0);
    EXPECT_EQ(KuvWindowChangeMode(1), 1);
    EXPECT_EQ(KuvCheckWindowMode(), 1);
    EXPECT_EQ(KuvGetChangeWindowModeTime(), 16);  // frame 2's time
    // The lock makes the next change return 0 and leaves the mode at 1; once it is lifted, the
    // same call succeeds.
    KuvDisableChangeWindowMode(1);
    EXPECT_EQ(KuvWindowChangeMode(0), 0);
    EXPECT_EQ(KuvCheckWindowMode(), 1);
    KuvDisableChangeWindowMode(0);
    EXPECT_EQ(KuvWindowChangeMode(0), 1);
    int w = 0, h = 0;
    KuvGetWindowSize(&w, &h);
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 720);
    KuvWindowRect d{};
    ASSERT_EQ(KuvGetDesktopRect(&d), 1);
    EXPECT_EQ(d.right - d.left, 1920);
    KuvSetDesktopRect(1, 1280, 720);
    ASSERT_EQ(KuvGetDesktopRect(&d), 1);
    EXPECT_EQ(d.right, 1280);
    EXPECT_EQ(d.bottom, 720);
    int x = -1, y = -1;
    // Centred in the 1280 x 720 desktop set above: (1280 - 300) / 2 = 490 and (720 - 150) / 2 =
    // 285.
    KuvWindowGetPosCenter(300, 150, &x, &y);
    EXPECT_EQ(x, 490);
    EXPECT_EQ(y, 285);
    KuvSetDesktopRect(0, 0, 0);
    KuvCursorSetPos(100, 50);
    EXPECT_EQ(KuvInputGetMouseX(), 100);
    EXPECT_EQ(KuvInputGetMouseY(), 50);
  }
  if (g_frame == 4) {
    // Ctrl is held (frame 3 on); cancelled, it leaves every word.
    EXPECT_EQ(KuvInputGetKeyOn(), KUV_KEY_CTRL | KUV_KEY_SPACE);
    KuvInputKeyCancel(KUV_KEY_CTRL, 0);
    EXPECT_EQ(KuvInputGetKeyOn(), KUV_KEY_SPACE);
    EXPECT_EQ(KuvInputGetKeyPush(), KUV_KEY_SPACE);
  }
  if (g_frame == 5) {
    EXPECT_EQ(KuvInputGetKeyOn(), 0u);
    EXPECT_EQ(KuvInputGetKeyPull(), KUV_KEY_SPACE);
    // The script still holds Ctrl, but the cancel of frame 4 hides it until this cancel of no keys
    // gives it back.
    KuvInputKeyCancel(0, 0);
    EXPECT_EQ(KuvInputGetKeyOn(), KUV_KEY_CTRL);
  }
  if (g_frame == 6) {
    // The window-mode key is not reported once changing the mode is refused.
    EXPECT_EQ(KuvInputGetKeyEx(), 0u);
    EXPECT_EQ(KuvInputGetKeyPush(), KUV_KEY_ALT | KUV_KEY_ENTER);
  }
}

int start() {
  g_frame = 0;
  int ok = 0;
  KuvTaskCreate(window_step, nullptr, 4, &ok, 1, 0, "window");
  KuvWindowChangeEnable(1);
  return ok;
}

void refuse_window_key(void*) { KuvWindowChangeEnable(0); }
int start_refusing() {
  int ok = start();
  KuvTaskCreate(refuse_window_key, nullptr, 4, &ok, 0, 0, "refuse");
  return ok;
}

TEST(Window, HeadlessWindowCallsAndKeyCancel) {
  const advtest::TempFolder temp_folder;
  const std::string folder = temp_folder.str();
  platform_test::write_text(folder + "/input.txt",
                            "3 down ctrl\n4 key space\n6 down alt\n6 key enter\n");
  ASSERT_EQ(platform_test::run_headless({"--frames", "6", "--input", folder + "/input.txt"},
                                        start_refusing),
            1);
  // Without this count, a run that ended early would skip the later frames' checks and still pass.
  EXPECT_EQ(g_frame, 6);
}

}  // namespace
