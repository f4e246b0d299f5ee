// The platform options ("--" switches of the runner), read once by KuvInit.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kuv {

struct Screenshot {
  int frame = 0;
  std::string file;
};

struct Options {
  bool headless = false;        // --headless, or no display
  int64_t frames = -1;          // --frames N: end after N frames (-1: no limit)
  std::string input_file;       // --input FILE: scripted events
  std::vector<Screenshot> screenshots;  // --screenshot N:FILE (repeatable)
  std::string audio_out;        // --audio-out FILE.wav
  std::string log_file;         // --log FILE
  int log_level = 16;           // --log-level N: lines above this level are dropped
  uint32_t seed = 1;            // --seed N
  std::string answer;           // --answer NAME: the button headless boxes press
  std::vector<std::string> texts;  // --text TEXT (repeatable): what headless text fields receive
  std::string time;             // --time "YYYY-MM-DD hh:mm:ss": local time
  bool box_font = false;        // --box-font: every glyph a filled cell
  int render_threads = 0;       // --render-threads N: threads that draw a frame (0: from the processors)
  std::string game_folder;      // the folder named on the command line, else "."
  bool debug = false;           // --debug: debug mode, the debug views, every log line on stderr
  std::vector<int64_t> debug_dumps;  // --debug-dump N (repeatable): frames whose debug views are logged
  std::vector<std::string> files;    // --file PATH (repeatable): what headless file dialogs choose
  // Headless, but frames paced at the frame rate and timed by the monotonic clock as in a window
  // (set by benchmarks; no command-line option).
  bool window_timing = false;
};

// The options in force (filled by KuvInit, or by a test).
Options& options();

}  // namespace kuv
