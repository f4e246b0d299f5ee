// The --input file of a headless run: events at frames, one per line.
//   120 click 640 360     130 key enter     140 move 10 20     150 wheel -1
//   160 down lbutton      170 up lbutton    200 text WORDS     300 quit
// Blank lines and lines starting with "#" are skipped. A line that cannot be read is logged
// (file and line number) and skipped; the others still apply.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "kuv/input/input.h"

namespace kuv {

struct ScriptedEvent {
  int64_t frame = 0;
  bool quit = false;
  InputEvent event;
};

// Reads FILE; false (with a log line) when it cannot be opened.
bool load_input_script(const std::string& file, std::vector<ScriptedEvent>* events);
// Parses one line; false when it cannot be read. Appends the events it makes.
bool parse_input_line(const std::string& line, std::vector<ScriptedEvent>* events);
// The key bit of a name ("enter", "lbutton", "f5", ...); 0 for an unknown name.
uint32_t key_bit_of(const std::string& name);

}  // namespace kuv
