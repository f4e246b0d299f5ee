// The headless run's outputs: screenshots, the log file and its filter, bad input lines, options.
#include <gtest/gtest.h>
#include <png.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "kuv/core/options.h"
#include "kuv/core/options_internal.h"
#include "platform/log.h"
#include "platform/platform_run.h"
#include "platform/task.h"
#include "support/temp_folder.h"

namespace {

// Counts the steps run, so the number in each log line is the frame's number. log_start_fn sets it
// back to 0, and tests also read it after the run to see how many frames ran the task.
int g_frame = 0;
// Writes one line at each of three levels and one to the error log. Only the trace line brings its
// own newline, so the tests can see that lines with and without one both end up as a single line.
void log_step(void*) {
  ++g_frame;
  KuvDebugPrintf(KUV_LOG_ERROR, 0, "error line %d", g_frame);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "trace line %d\n", g_frame);
  KuvDebugPrintf(KUV_LOG_NOTICE, 0, "notice line %d", g_frame);
  KuvErrorLogPrintf("error log %s", "\x83\x65\x83\x58\x83\x67");  // CP932 "テスト"
}
int log_start_fn() {
  g_frame = 0;
  int ok = 0;
  KuvTaskCreate(log_step, nullptr, 4, &ok, 1, 0, "logger");
  return ok;
}

// A line passes when its level is within the limit: 0 keeps the error line only, 10 adds the trace
// line and 16 the notice line. The error log line is expected at each of these limits, converted
// from CP932 to UTF-8.
TEST(Log, FileGetsLinesUpToTheLevelAsUtf8) {
  struct Case {
    const char* level;
    bool error, trace, notice;
  } cases[] = {{"0", true, false, false}, {"10", true, true, false}, {"16", true, true, true}};
  for (const Case& c : cases) {
    // A new folder for each case, so no lines of the previous level can be found in this log.
    const advtest::TempFolder temp_log;
    const std::string log = temp_log / "log.txt";
    ASSERT_EQ(platform_test::run_headless({"--frames", "1", "--log", log, "--log-level", c.level},
                                          log_start_fn),
              1);
    const std::string text = platform_test::read_text(log);
    EXPECT_EQ(text.find("error line 1\n") != std::string::npos, c.error) << c.level;
    EXPECT_EQ(text.find("trace line 1\n") != std::string::npos, c.trace) << c.level;
    EXPECT_EQ(text.find("trace line 1\n\n"), std::string::npos) << "one line per call";
    EXPECT_EQ(text.find("notice line 1\n") != std::string::npos, c.notice) << c.level;
    EXPECT_NE(text.find("error log テスト\n"), std::string::npos) << c.level;
  }
}

// What stderr shows of the same lines: errors only, every line in debug mode; the level filter
// applies to both.
TEST(Log, TerminalGetsErrorsOnlyUnlessDebug) {
  // The arguments of a case are added to the common ones. A level of -1 is below the error level,
  // so it silences even the errors.
  struct Case {
    std::vector<std::string> args;
    bool error, trace, notice;
  } cases[] = {
      {{}, true, false, false},
      {{"--log-level", "10"}, true, false, false},
      {{"--debug"}, true, true, true},
      {{"--debug", "--log-level", "10"}, true, true, false},
      {{"--log-level", "-1"}, false, false, false},
  };
  for (const Case& c : cases) {
    const advtest::TempFolder temp_folder;
    const std::string folder = temp_folder.str();
    const std::string terminal = folder + "/stderr.txt";
    const std::string log = folder + "/log.txt";
    std::vector<std::string> args{"--frames", "1", "--log", log};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // Empties the buffer first, so that text written earlier goes to the real stderr and not into
    // the file.
    std::fflush(stderr);
    // Descriptor 2 itself is redirected, which catches stdio output as well as direct writes. The
    // duplicate in saved keeps the real stderr open for the way back.
    const int saved = dup(2);
    const int file = open(terminal.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(file, 2);
    // Descriptor 2 now refers to the same open file, so this one is no longer needed.
    close(file);
    const int ran = platform_test::run_headless(args, log_start_fn);
    // Must come before descriptor 2 is switched back, or buffered lines would reach the real
    // terminal and be missing from the file.
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    // Checked only after stderr is restored: a failed ASSERT returns at once and would leave the
    // later tests redirected.
    ASSERT_EQ(ran, 1);
    const std::string text = platform_test::read_text(terminal);
    const std::string name = c.args.empty() ? "no options" : c.args.back();
    EXPECT_EQ(text.find("error line 1\n") != std::string::npos, c.error) << name;
    EXPECT_EQ(text.find("trace line 1\n") != std::string::npos, c.trace) << name;
    EXPECT_EQ(text.find("notice line 1\n") != std::string::npos, c.notice) << name;
    // The file keeps every line the level lets through, whatever the terminal shows.
    const bool silenced = c.args == std::vector<std::string>{"--log-level", "-1"};
    EXPECT_EQ(platform_test::read_text(log).find("trace line 1\n") != std::string::npos, !silenced) << name;
  }
}

TEST(Log, BadInputLinesAreLoggedWithFileAndLineAndTheRestApplies) {
  const advtest::TempFolder temp_folder;
  const std::string folder = temp_folder.str();
  const std::string input = folder + "/input.txt";
  const std::string log = folder + "/log.txt";
  platform_test::write_text(input,
                            "# comment\n"
                            "2 click 10 20\n"
                            "3 jump 1 2\n"
                            "x key enter\n"
                            "4 key nosuchkey\n"
                            "5 click 10\n"
                            "\n"
                            "6 quit\n");
  // The limit of 20 frames is well past the quit at frame 6, so a count of 5 can only come from
  // the script.
  ASSERT_EQ(platform_test::run_headless({"--frames", "20", "--input", input, "--log", log},
                                        log_start_fn),
            1);
  const std::string text = platform_test::read_text(log);
  for (int line : {3, 4, 5, 6})
    EXPECT_NE(text.find("input: " + input + ":" + std::to_string(line) + ": cannot read"),
              std::string::npos)
        << line;
  EXPECT_EQ(text.find(input + ":2:"), std::string::npos);
  EXPECT_EQ(g_frame, 5);  // "6 quit" still applied: frame 6 runs no task
}

TEST(Log, MissingInputFileIsOneLogLine) {
  const advtest::TempFolder temp_folder;
  const std::string folder = temp_folder.str();
  const std::string log = folder + "/log.txt";
  ASSERT_EQ(platform_test::run_headless(
                {"--frames", "2", "--input", folder + "/missing.txt", "--log", log}, log_start_fn),
            1);
  EXPECT_NE(platform_test::read_text(log).find("input: cannot open " + folder + "/missing.txt"),
            std::string::npos);
  // The run goes on without the script: both frames still ran the task.
  EXPECT_EQ(g_frame, 2);
}

// Creates no task, yet reports a successful start, so the frames run with nothing in them.
int empty_start() { return 1; }

// Reads a PNG's size and its first pixel.
bool read_png(const std::string& path, int* w, int* h, png_byte first[4]) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  bool ok = false;
  // libpng reports an error by jumping back here with a nonzero value, which skips the reading and
  // goes on to the cleanup below.
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, f);
    png_read_info(png, info);
    *w = png_get_image_width(png, info);
    *h = png_get_image_height(png, info);
    // Only 8-bit RGBA is accepted. That is four bytes a pixel, so a row 1280 wide takes 5120
    // bytes.
    ok = png_get_color_type(png, info) == PNG_COLOR_TYPE_RGBA && png_get_bit_depth(png, info) == 8;
    std::vector<png_byte> row(static_cast<size_t>(*w) * 4);
    png_read_row(png, row.data(), nullptr);
    for (int i = 0; i < 4; ++i) first[i] = row[i];
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return ok;
}

TEST(Screenshot, WrittenAtItsFramesOnly) {
  const advtest::TempFolder temp_folder;
  const std::string folder = temp_folder.str();
  // Each value is a frame number, a colon and a path, and the option may be repeated. Frame 5 is
  // the last of the run and still gets its picture; frame 9 is never reached, so its file must not
  // exist.
  ASSERT_EQ(platform_test::run_headless({"--frames", "5", "--screenshot", "2:" + folder + "/a.png",
                                         "--screenshot", "5:" + folder + "/b.png", "--screenshot",
                                         "9:" + folder + "/never.png"},
                                        empty_start),
            1);
  for (const char* name : {"/a.png", "/b.png"}) {
    int w = 0, h = 0;
    png_byte first[4];
    ASSERT_TRUE(read_png(folder + name, &w, &h, first)) << name;
    // No size is asked for on the command line, so this is the default one.
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 720);
  }
  EXPECT_EQ(std::fopen((folder + "/never.png").c_str(), "rb"), nullptr);
}

TEST(Options, BadOptionsAreRefused) {
  // Besides malformed numbers and missing values, the table holds the edges of the ranges: frames
  // for screenshots and dumps count from 1, so 0 is refused, as are a month 13, an empty path and
  // a second game folder.
  const std::vector<std::vector<std::string>> bad = {
      {"--frames"},           {"--frames", "-1"},      {"--frames", "ten"},
      {"--screenshot", "5"},  {"--screenshot", "0:a"}, {"--screenshot", "5:"},
      {"--log-level", "x"},   {"--seed", "-3"},        {"--time", "2024-13-01 00:00:00"},
      {"--time", "yesterday"}, {"--nosuch"},           {"game", "other"},
      {"--debug-dump", "0"},  {"--debug-dump", "x"},   {"--file", ""},
      {"--file"},
  };
  // set_command_line gives 0 for accepted options, 1 for --help and 2 for a refusal.
  for (const auto& args : bad) EXPECT_EQ(platform_test::set_command_line(args), 2) << args[0];
  EXPECT_EQ(platform_test::set_command_line({"--help"}), 1);
}

TEST(Options, GoodOptionsAndTheGameFolder) {
  // February 29 is a real day in 2024, so the date check must let it through. The words with a
  // slash after the folder are accepted too, and are not taken for a second folder.
  ASSERT_EQ(platform_test::set_command_line({"--headless", "--seed", "7", "--time",
                                             "2024-02-29 23:59:59", "--answer", "no", "mygame",
                                             "/MOVIESKIP", "/DX"}),
            0);
  EXPECT_STREQ(KuvGetGameFolder(), "mygame");
  EXPECT_STREQ(KuvGetOptionValue("headless"), "1");
  EXPECT_STREQ(KuvGetOptionValue("time"), "2024-02-29 23:59:59");
  EXPECT_STREQ(KuvGetOptionValue("answer"), "no");
  // An option that was not given reads as null, while a plain switch such as --headless reads as
  // "1".
  EXPECT_EQ(KuvGetOptionValue("frames"), nullptr);
  // Each command line starts from the defaults: the folder given before is forgotten and becomes
  // the current one.
  ASSERT_EQ(platform_test::set_command_line({"--headless"}), 0);
  EXPECT_STREQ(KuvGetGameFolder(), ".");
  EXPECT_FALSE(kuv::options().debug);
  ASSERT_EQ(platform_test::set_command_line({"--debug", "--debug-dump", "9", "--file", "a.txt", "--debug-dump",
                                             "2", "--file", "/b/c.txt", "game"}),
            0);
  EXPECT_TRUE(kuv::options().debug);
  // Repeated options pile up in the order given; the frames are not sorted.
  EXPECT_EQ(kuv::options().debug_dumps, (std::vector<int64_t>{9, 2}));
  EXPECT_EQ(kuv::options().files, (std::vector<std::string>{"a.txt", "/b/c.txt"}));
  EXPECT_STREQ(KuvGetGameFolder(), "game");
  // The options are shared by the whole process, so debug mode and the file answers must not stay
  // on for later tests.
  kuv::options_reset();
}

}  // namespace
