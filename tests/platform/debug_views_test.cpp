// Debug mode and the debug views: what a view shows of the table handed over, the dump at the
// --debug-dump frames, the panel's tabs and its picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kuv/core/log.h"
#include "kuv/core/options.h"
#include "kuv/debug/debug_panel.h"
#include "kuv/debug/debug_views.h"
#include "kuv/text/text.h"
#include "platform/debug.h"
#include "platform/font.h"
#include "platform/log.h"
#include "platform/platform_run.h"
#include "platform/task.h"
#include "support/temp_folder.h"

namespace {

using kuv::DebugLine;

// Debug mode for one test, and a clean slate before and after.
class DebugMode {
 public:
  explicit DebugMode(bool on = true) {
    kuv::options().debug = on;
    kuv::log_start();
    kuv::debug_views_reset();
  }
  ~DebugMode() {
    kuv::debug_views_reset();
    kuv::options().debug = false;
    kuv::log_stop();
  }
};

TEST(DebugViews, OnlyInDebugMode) {
  const struct {
    bool debug;
    int is, made, state_after_set_0, state_after_set_5;
  } cases[] = {{false, 0, 0, 0, 0}, {true, 1, 1, 0, 1}};
  for (const auto& c : cases) {
    DebugMode mode(c.debug);
    EXPECT_EQ(KuvDebugIs(), c.is) << c.debug;
    EXPECT_EQ(KuvDebugWindowCreate(11, "user", 3), c.made) << c.debug;
    EXPECT_EQ(KuvDebugWindowGetState(), c.is) << c.debug;  // the panel starts shown
    KuvDebugWindowSetState(0);
    EXPECT_EQ(KuvDebugWindowGetState(), c.state_after_set_0) << c.debug;
    KuvDebugWindowSetState(5);
    EXPECT_EQ(KuvDebugWindowGetState(), c.state_after_set_5) << c.debug;
    EXPECT_EQ(kuv::debug_dump_lines().size(), c.debug ? 2u : 1u) << c.debug;  // heading and the view
  }
}

// A view reads its table through the word it was given, so it follows both the values and a
// table that moves; count values, in rows.
TEST(DebugViews, TableRowsFollowTheHandedOverWord) {
  DebugMode mode;
  int32_t first[20], second[3] = {-7, 8, 9};
  for (int i = 0; i < 20; ++i) first[i] = i * 10;
  void* word = first;
  KuvDebugSetData(11, &word, 20);
  std::vector<DebugLine> lines = kuv::debug_view_lines(11, 8);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], (DebugLine{"[0000]", "0", "10", "20", "30", "40", "50", "60", "70"}));
  EXPECT_EQ(lines[2], (DebugLine{"[0016]", "160", "170", "180", "190"}));
  first[17] = -1;
  EXPECT_EQ(kuv::debug_view_lines(11, 8)[2], (DebugLine{"[0016]", "160", "-1", "180", "190"}));
  word = second;
  KuvDebugSetData(11, &word, 3);
  EXPECT_EQ(kuv::debug_view_lines(11, 8), (std::vector<DebugLine>{{"[0000]", "-7", "8", "9"}}));
  word = nullptr;
  EXPECT_EQ(kuv::debug_view_lines(11, 8), (std::vector<DebugLine>{{"(no table)"}}));
  word = second;
  KuvDebugSetData(11, &word, -4);  // a negative count shows nothing
  EXPECT_TRUE(kuv::debug_view_lines(11, 8).empty());
}

// The output view keeps what the log writes in debug mode; other views without a table show
// nothing.
TEST(DebugViews, OutputViewKeepsTheLogLines) {
  DebugMode mode;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "trace %d", 1);
  KuvDebugPrintf(KUV_LOG_ERROR, 0, "error %d", 2);
  EXPECT_EQ(kuv::debug_view_lines(kuv::kDebugOutputView, 8),
            (std::vector<DebugLine>{{"trace 1"}, {"error 2"}}));
  EXPECT_TRUE(kuv::debug_view_lines(10, 8).empty());
}

int32_t g_user[4] = {0, 0, 0, 0};
int32_t g_ebp = 0, g_esp = 0;
void* g_words[3] = {g_user, &g_ebp, &g_esp};

void count_frames(void*) {
  g_user[2] += 1;  // the frame number, seen by the dump
  g_ebp = 40;
  g_esp = 44;
}

int make_views() {
  KuvDebugWindowCreate(10, "history", 1);
  KuvDebugWindowCreate(11, "user memory", 3);
  KuvDebugWindowCreate(12, "hidden memory", 3);
  KuvDebugWindowToggleControl(12);
  KuvDebugWindowCreate(16, "output", 1);
  KuvDebugSetData(11, &g_words[0], 4);
  KuvDebugSetData(12, &g_words[0], 4);
  KuvDebugSetEBP(&g_words[1]);
  KuvDebugSetESP(&g_words[2]);
  int ok = 0;
  KuvTaskCreate(count_frames, nullptr, 4, &ok, 1, 0, "frames");
  return ok;
}

TEST(DebugViews, DumpedAtTheChosenFramesOnly) {
  const advtest::TempFolder temp_log;
  const std::string log = temp_log / "log.txt";
  g_user[2] = 0;
  ASSERT_EQ(platform_test::run_headless({"--debug", "--debug-dump", "3", "--debug-dump", "5", "--frames", "6",
                                         "--log", log},
                                        make_views),
            1);
  const std::string text = platform_test::read_text(log);
  auto count = [&](const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("debug dump at frame"), 2) << text;
  EXPECT_EQ(count("debug dump at frame 3\n"), 1);
  EXPECT_EQ(count("debug views: ebp 40  esp 44\n"), 2);
  EXPECT_EQ(count("debug view 10 \"history\" nothing handed over\n"), 2);
  EXPECT_EQ(count("debug view 11 \"user memory\" table of 4 values\n"), 2);
  EXPECT_EQ(count("debug view 11 [0000] 0 0 3 0\n"), 1);  // frame 3's value
  EXPECT_EQ(count("debug view 11 [0000] 0 0 5 0\n"), 1);
  EXPECT_EQ(count("debug view 12 \"hidden memory\" hidden\n"), 2);
  EXPECT_EQ(count("debug view 12 ["), 0);
  EXPECT_NE(text.find("debug view 16 \"output\" text of "), std::string::npos);
}

TEST(DebugViews, NoViewsWithoutDebugMode) {
  const advtest::TempFolder temp_log;
  const std::string log = temp_log / "log.txt";
  ASSERT_EQ(platform_test::run_headless({"--debug-dump", "2", "--frames", "3", "--log", log}, make_views), 1);
  EXPECT_EQ(platform_test::read_text(log).find("debug view"), std::string::npos);
}

TEST(DebugPanel, TabAtAPoint) {
  const std::vector<kuv::DebugTabSpan> tabs = {{4, 60}, {62, 130}};
  const struct {
    int x, y, tab;
  } cases[] = {{4, 10, 0}, {59, 0, 0}, {60, 10, -1}, {62, 25, 1}, {129, 10, 1}, {130, 10, -1},
               {10, 26, -1}, {10, -1, -1}, {3, 10, -1}};
  for (const auto& c : cases) EXPECT_EQ(kuv::debug_panel_tab_at(tabs, c.x, c.y), c.tab) << c.x << "," << c.y;
}

// Drawing the panel leaves the font state as the engine had set it.
TEST(DebugPanel, DrawingPutsTheFontStateBack) {
  kuv::text_use_box_font(true);
  KuvFontSetFontSize(31);
  KuvFontSetType(1);
  KuvFontSetEffect(3);
  KuvFontSetColor(0x12345678u, 0x9ABCDEF0u);
  kuv::DebugPanelContent content;
  content.tabs = {{"one", true}, {"two", false}};
  content.selected = 0;
  content.heading = "ebp 1  esp 2";
  content.lines = {{"[0000]", "1", "-2"}, {"a text line"}};
  std::vector<uint32_t> pixels(static_cast<size_t>(kuv::kDebugPanelWidth) * kuv::kDebugPanelHeight);
  const auto tabs = kuv::debug_panel_draw(content, pixels.data(), kuv::kDebugPanelWidth, kuv::kDebugPanelHeight);
  ASSERT_EQ(tabs.size(), 2u);
  EXPECT_LT(tabs[0].x1, tabs[1].x0);
  EXPECT_EQ(KuvFontGetFontSize(), 31);
  EXPECT_EQ(KuvFontGetType(), 1);
  EXPECT_EQ(KuvFontGetEffect(), 3);
  uint32_t colour = 0, edge = 0;
  KuvFontGetColor(&colour, &edge);
  EXPECT_EQ(colour, 0x12345678u);
  EXPECT_EQ(edge, 0x9ABCDEF0u);
  // The lines are drawn: black cells below the tabs and the heading.
  const size_t below = static_cast<size_t>(50) * kuv::kDebugPanelWidth;
  EXPECT_GT(std::count(pixels.begin() + below, pixels.end(), 0xFF000000u), 0);
  kuv::text_reset_state();
  kuv::text_use_box_font(false);
}

// In an attached panel a click on a hidden view's tab shows it; the close button hides the panel.
TEST(DebugPanel, ClickShowsAHiddenViewAndCloseHidesThePanel) {
  DebugMode mode;
  kuv::text_use_box_font(true);
  int32_t values[2] = {5, 6};
  void* word = values;
  KuvDebugWindowCreate(11, "one", 3);
  KuvDebugWindowCreate(12, "two", 3);
  KuvDebugWindowToggleControl(12);
  KuvDebugSetData(12, &word, 2);
  kuv::debug_panel_attach(kuv::kDebugPanelWidth, kuv::kDebugPanelHeight);
  EXPECT_TRUE(kuv::debug_panel_wanted());
  kuv::debug_views_frame(1);
  kuv::DebugPanelPicture picture;
  ASSERT_TRUE(kuv::debug_panel_take(0, &picture));
  EXPECT_FALSE(kuv::debug_panel_take(picture.version, &picture));  // nothing new
  // The second tab's place, as the panel drew it.
  kuv::DebugPanelContent content;
  content.tabs = {{"one", true}, {"two", false}};
  const auto tabs = kuv::debug_panel_draw(content, picture.pixels.data(), picture.width, picture.height);
  kuv::debug_panel_click(tabs[1].x0 + 2, 10);
  const std::vector<std::string> dump = kuv::debug_dump_lines();
  EXPECT_NE(std::find(dump.begin(), dump.end(), "debug view 12 [0000] 5 6"), dump.end());
  kuv::debug_views_frame(2);
  EXPECT_TRUE(kuv::debug_panel_take(picture.version, &picture));  // another view selected: redrawn
  kuv::debug_panel_close();
  EXPECT_EQ(KuvDebugWindowGetState(), 0);
  EXPECT_FALSE(kuv::debug_panel_wanted());
  kuv::debug_panel_detach();
  kuv::text_reset_state();
  kuv::text_use_box_font(false);
}

}  // namespace
