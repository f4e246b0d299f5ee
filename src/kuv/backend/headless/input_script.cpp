// Reading the scripted input of a headless run.
#include "kuv/backend/headless/input_script.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "kuv/core/log.h"
#include "platform/input.h"

namespace kuv {
namespace {

// Takes one word and accepts it only if all of it is a decimal number within MIN..MAX: "12x" stops
// at the x and is refused. OUT is written on success only.
bool read_int(std::istringstream& in, int64_t min, int64_t max, int64_t* out) {
  std::string word;
  if (!(in >> word)) return false;
  // strtoll sets errno on overflow but does not clear it on success, so an old value would look
  // like a failure.
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(word.c_str(), &end, 10);
  if (errno || *end || v < min || v > max) return false;
  *out = v;
  return true;
}

// Takes a word from the stream if there is one; trailing blanks do not count as a word.
bool at_end(std::istringstream& in) {
  std::string rest;
  return !(in >> rest);
}

ScriptedEvent make(int64_t frame, InputEvent::Kind kind) {
  ScriptedEvent e;
  e.frame = frame;
  e.event.kind = kind;
  return e;
}

// Press at FRAME, release at the next frame.
void press(std::vector<ScriptedEvent>* out, int64_t frame, uint32_t bit) {
  // The release may fall after events of lines still to come; load_input_script sorts them
  // afterwards.
  ScriptedEvent down = make(frame, InputEvent::KeyDown);
  down.event.bits = bit;
  ScriptedEvent up = make(frame + 1, InputEvent::KeyUp);
  up.event.bits = bit;
  out->push_back(down);
  out->push_back(up);
}

}  // namespace

uint32_t key_bit_of(const std::string& name) {
  static const struct { const char* name; uint32_t bit; } table[] = {
      {"escape", KUV_KEY_ESCAPE}, {"esc", KUV_KEY_ESCAPE}, {"enter", KUV_KEY_ENTER},
      {"return", KUV_KEY_ENTER}, {"space", KUV_KEY_SPACE}, {"ctrl", KUV_KEY_CTRL},
      {"shift", KUV_KEY_SHIFT}, {"alt", KUV_KEY_ALT}, {"tab", KUV_KEY_TAB}, {"up", KUV_KEY_UP},
      {"down", KUV_KEY_DOWN}, {"left", KUV_KEY_LEFT}, {"right", KUV_KEY_RIGHT},
      {"lbutton", KUV_KEY_LBUTTON}, {"rbutton", KUV_KEY_RBUTTON}, {"mbutton", KUV_KEY_MBUTTON},
      {"pageup", KUV_KEY_PAGE_UP}, {"pagedown", KUV_KEY_PAGE_DOWN},
      {"backspace", KUV_KEY_BACKSPACE}, {"delete", KUV_KEY_DELETE}, {"tap", KUV_KEY_TAP},
  };
  std::string lower = name;
  // tolower is undefined for negative values, hence the unsigned char.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const auto& entry : table)
    if (lower == entry.name) return entry.bit;
  // The function keys are consecutive bits: "f5" is KUV_KEY_F1 shifted left by 4. "f0", "f13" and
  // "f5x" are unknown names.
  if (lower.size() >= 2 && lower[0] == 'f') {
    char* end = nullptr;
    const long k = std::strtol(lower.c_str() + 1, &end, 10);
    if (*end == '\0' && k >= 1 && k <= 12) return KUV_KEY_F1 << (k - 1);
  }
  return 0;
}

bool parse_input_line(const std::string& line, std::vector<ScriptedEvent>* out) {
  std::istringstream in(line);
  int64_t frame = 0;
  std::string verb;
  // The upper limit leaves room for the release at frame + 1.
  if (!read_int(in, 1, INT64_MAX - 1, &frame) || !(in >> verb)) return false;
  // Events are gathered here and reach OUT only once the whole line has been read, so a bad line
  // adds nothing.
  std::vector<ScriptedEvent> made;
  int64_t x = 0, y = 0, d = 0;
  if (verb == "click" || verb == "move") {
    if (!read_int(in, -100000, 100000, &x) || !read_int(in, -100000, 100000, &y) || !at_end(in))
      return false;
    ScriptedEvent move = make(frame, InputEvent::Move);
    move.event.x = static_cast<int>(x);
    move.event.y = static_cast<int>(y);
    made.push_back(move);
    // The move stands before the press, so the button goes down at the new position.
    if (verb == "click") press(&made, frame, KUV_KEY_LBUTTON);
  } else if (verb == "wheel") {
    if (!read_int(in, -32768, 32767, &d) || !at_end(in)) return false;
    ScriptedEvent wheel = make(frame, InputEvent::Wheel);
    wheel.event.wheel = static_cast<int>(d);
    made.push_back(wheel);
  } else if (verb == "key" || verb == "down" || verb == "up") {
    std::string name;
    if (!(in >> name) || !at_end(in)) return false;
    const uint32_t bit = key_bit_of(name);
    if (!bit) return false;
    if (verb == "key") {
      press(&made, frame, bit);
    } else {
      ScriptedEvent e = make(frame, verb == "down" ? InputEvent::KeyDown : InputEvent::KeyUp);
      e.event.bits = bit;
      made.push_back(e);
    }
  } else if (verb == "text") {
    // The text is the rest of the line: blanks before it are dropped, those inside or after it are
    // kept.
    std::string rest;
    std::getline(in, rest);
    const size_t first = rest.find_first_not_of(" \t");
    if (first == std::string::npos) return false;
    ScriptedEvent text = make(frame, InputEvent::Text);
    text.event.text = rest.substr(first);
    made.push_back(text);
  } else if (verb == "quit") {
    if (!at_end(in)) return false;
    // The kind is only a filler: HeadlessBackend tests the quit flag first and does not post the
    // event.
    ScriptedEvent quit = make(frame, InputEvent::Move);
    quit.quit = true;
    made.push_back(quit);
  } else {
    return false;
  }
  out->insert(out->end(), made.begin(), made.end());
  return true;
}

// Appends to EVENTS and then sorts the whole list. Lines that cannot be read do not change the
// result.
bool load_input_script(const std::string& file, std::vector<ScriptedEvent>* events) {
  std::ifstream in(file);
  if (!in) {
    log_line(0, "input: cannot open " + file);
    return false;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    // getline leaves the carriage return of a CRLF file on the line, where it would end up in a
    // text event.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    if (!parse_input_line(line, events))
      log_line(0, "input: " + file + ":" + std::to_string(number) + ": cannot read \"" + line + "\"");
  }
  // Lines may come in any order, but the backend stops at the first event past its frame. Two
  // "key" lines at 130 give frames 130, 131, 130, 131 and become 130, 130, 131, 131. The sort is
  // stable so that events of one frame keep the file's order, a click's move before its press.
  std::stable_sort(events->begin(), events->end(),
                   [](const ScriptedEvent& a, const ScriptedEvent& b) { return a.frame < b.frame; });
  return true;
}

}  // namespace kuv
