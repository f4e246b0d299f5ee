// The platform options of the command line: parsing, the usage text and the queries of the runner.
#include "kuv/core/options.h"

#include "kuv/core/log.h"
#include "kuv/core/platform_state.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "platform/task.h"

namespace kuv {

// Turns the runner's command line into the Options that the platform reads, and keeps the text of
// each given option for KuvGetOptionValue. parse_command_line clears both stores, then walks the
// arguments: flags set a bool, options with a value go through apply_value, and the rest is the
// game folder or a slash switch. The first bad argument stops the walk, leaving what was read
// before it in place. Only after a good walk are headless mode settled and the log opened, because
// both depend on the finished options.
Options& options() {
  static Options instance;
  return instance;
}

namespace {

// The values as given, for KuvGetOptionValue.
std::map<std::string, std::string>& given_values() {
  static std::map<std::string, std::string> values;
  return values;
}

const char kUsage[] =
    "usage: advrun [platform options] [game folder] [/SWITCH ...]\n"
    "platform options:\n"
    "  --headless             run without a window (also when no display is found)\n"
    "  --frames N             end after N frames\n"
    "  --input FILE           scripted events, one per line: \"FRAME EVENT ARGS\"; events:\n"
    "                         click X Y, move X Y, wheel D, key NAME, down NAME, up NAME,\n"
    "                         text WORDS, quit\n"
    "  --screenshot N:FILE    write frame N as PNG (repeatable)\n"
    "  --audio-out FILE.wav   write the sound mix\n"
    "  --log FILE             write the log to FILE (stderr shows errors only, unless --debug)\n"
    "  --log-level N          drop log lines above level N (0 errors, 10 traces, 16 notices)\n"
    "  --seed N               seed of the random numbers\n"
    "  --answer NAME          the button that headless message boxes press\n"
    "  --text TEXT            what is typed into the next headless text field (repeatable)\n"
    "  --time \"YYYY-MM-DD hh:mm:ss\"  the local time at start\n"
    "  --box-font             draw every glyph as a filled cell\n"
    "  --render-threads N     threads that draw a frame, 1..8 (default: the processors, at most 8)\n"
    "  --debug                debug mode: the debug views, and every log line on stderr\n"
    "  --debug-dump N         write the debug views to the log at frame N (repeatable)\n"
    "  --file PATH            what the next headless open or save dialog chooses (repeatable)\n"
    "  --help                 show this text\n";

// The whole text must be one decimal number in MIN..MAX; on failure OUT is left alone. As strtoll
// skips leading blanks, " 5" passes while "5 " does not.
bool parse_int64(const char* text, int64_t min, int64_t max, int64_t* out) {
  if (!text || !*text) return false;
  // strtoll reports overflow through errno but does not clear it on success, so an older error
  // would otherwise reject a good number.
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text, &end, 10);
  if (errno != 0 || *end != '\0' || value < min || value > max) return false;
  *out = value;
  return true;
}

// "YYYY-MM-DD hh:mm:ss" with every field in its range (the day is checked by the OS layer).
bool valid_time_text(const std::string& text) {
  int y, mo, d, h, mi, s;
  char tail;
  // The extra %c catches trailing text: with anything after the seconds the count is 7, not 6.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6)
    return false;
  // The length check forces leading zeros: "2024-1-2 3:04:05" scans into six fields but has only
  // 16 characters.
  return text.size() == 19 && mo >= 1 && mo <= 12 && d >= 1 && d <= 31 && h >= 0 && h <= 23 &&
         mi >= 0 && mi <= 59 && s >= 0 && s <= 59;
}

bool parse_screenshot(const std::string& text, Screenshot* shot) {
  // The first colon splits, so the file name may contain more: "12:a:b.png" is frame 12 and file
  // "a:b.png". Frames count from 1, hence the lower bound below.
  const size_t colon = text.find(':');
  if (colon == std::string::npos || colon + 1 >= text.size()) return false;
  int64_t frame = 0;
  if (!parse_int64(text.substr(0, colon).c_str(), 1, INT32_MAX, &frame)) return false;
  shot->frame = static_cast<int>(frame);
  shot->file = text.substr(colon + 1);
  return true;
}

// Applies one option that takes a value; false when the value is bad.
bool apply_value(Options& o, const std::string& name, const std::string& value) {
  int64_t number = 0;
  if (name == "frames") {
    // 0 is allowed and makes KuvRun end before its first frame; the default of -1, no limit,
    // cannot be given here.
    if (!parse_int64(value.c_str(), 0, INT64_MAX, &number)) return false;
    o.frames = number;
  } else if (name == "input") {
    o.input_file = value;
  } else if (name == "screenshot") {
    Screenshot shot;
    if (!parse_screenshot(value, &shot)) return false;
    o.screenshots.push_back(shot);
  } else if (name == "audio-out") {
    o.audio_out = value;
  } else if (name == "log") {
    o.log_file = value;
  } else if (name == "log-level") {
    // Level -1 silences even the errors, which are level 0.
    if (!parse_int64(value.c_str(), -1, 1000, &number)) return false;
    o.log_level = static_cast<int>(number);
  } else if (name == "seed") {
    if (!parse_int64(value.c_str(), 0, UINT32_MAX, &number)) return false;
    o.seed = static_cast<uint32_t>(number);
  } else if (name == "answer") {
    o.answer = value;
  } else if (name == "text") {
    o.texts.push_back(value);
    return true;  // an empty text is typed too
  } else if (name == "time") {
    if (!valid_time_text(value)) return false;
    o.time = value;
  } else if (name == "render-threads") {
    if (!parse_int64(value.c_str(), 1, 8, &number)) return false;
    o.render_threads = static_cast<int>(number);
  } else if (name == "debug-dump") {
    if (!parse_int64(value.c_str(), 1, INT64_MAX, &number)) return false;
    o.debug_dumps.push_back(number);
  } else if (name == "file") {
    o.files.push_back(value);
  }
  // Catches an empty value for the plain string options, such as a log file named "". The field is
  // already set by then, but the caller gives up on false.
  return !value.empty();
}

// Keep this list in step with the branches of apply_value: a name found only here would be
// accepted and recorded without setting any option.
bool takes_value(const std::string& name) {
  static const char* const names[] = {"frames", "input", "screenshot", "audio-out", "log",
                                      "log-level", "seed", "answer", "text", "time",
                                      "render-threads", "debug-dump", "file"};
  for (const char* n : names)
    if (name == n) return true;
  return false;
}

bool is_flag(const std::string& name) {
  return name == "headless" || name == "box-font" || name == "help" || name == "debug";
}

// Gives 2, the code for a bad command line, so that the parser can return the result directly.
int usage_error(const std::string& message) {
  std::fprintf(stderr, "advrun: %s\n%s", message.c_str(), kUsage);
  return 2;
}

bool is_directory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// Assigns into the same object, so references from options() stay valid, while pointers from
// KuvGetOptionValue do not outlive the clear.
void options_reset() {
  options() = Options();
  given_values().clear();
}

int parse_command_line(int argc, const char* const* argv) {
  options_reset();
  Options& o = options();
  bool help = false;
  bool have_folder = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i] ? argv[i] : "";
    if (arg.rfind("--", 0) == 0) {
      const std::string name = arg.substr(2);
      if (is_flag(name)) {
        if (name == "headless") o.headless = true;
        if (name == "box-font") o.box_font = true;
        if (name == "help") help = true;
        if (name == "debug") o.debug = true;
        given_values()[name] = "1";
      } else if (takes_value(name)) {
        if (i + 1 >= argc) return usage_error("option " + arg + " needs a value");
        // The next argument is taken as it is, even when it looks like an option: "--log --debug"
        // logs to a file named "--debug".
        const std::string value = argv[++i];
        if (!apply_value(o, name, value)) return usage_error("bad value for " + arg + ": " + value);
        // A repeated option keeps only its last text here, while the lists in Options, such as
        // screenshots, keep each one.
        given_values()[name] = value;
      } else {
        return usage_error("unknown option " + arg);
      }
    } else if (!have_folder && (arg.rfind("/", 0) != 0 || is_directory(arg))) {
      // An absolute path starts with a slash just as a switch does, so it counts as the folder
      // only when it is an existing directory. A relative name is taken unchecked. Once a folder
      // is set, later slash arguments are switches.
      o.game_folder = arg;
      have_folder = true;
    } else if (arg.rfind("/", 0) == 0) {
      // A switch of the system; the engine reads those from the command line itself.
    } else {
      // Reached by a second argument without a slash, once the folder is known.
      return usage_error("unexpected argument " + arg);
    }
  }
  // Acted on after the loop, so a bad argument anywhere wins over --help and gives 2.
  if (help) {
    std::fputs(kUsage, stdout);
    return 1;
  }
  if (!display_available()) o.headless = true;
  // Recorded as if given, so that KuvGetOptionValue agrees when the missing display made the
  // choice.
  if (o.headless) given_values()["headless"] = "1";
  log_start();  // the lines of the start-up before KuvInit reach the --log file too
  return 0;
}

}  // namespace kuv

extern "C" int KuvSetCommandLine(int argc, const char* const* argv) {
  return kuv::parse_command_line(argc, argv);
}

// The pointer belongs to the options and holds only until they are reset or parsed again.
extern "C" const char* KuvGetGameFolder(void) {
  const std::string& folder = kuv::options().game_folder;
  return folder.empty() ? "." : folder.c_str();
}

// Null means the option was not given; a flag that was given reads "1".
extern "C" const char* KuvGetOptionValue(const char* name) {
  if (!name) return nullptr;
  const auto& values = kuv::given_values();
  const auto it = values.find(name);
  return it == values.end() ? nullptr : it->second.c_str();
}
