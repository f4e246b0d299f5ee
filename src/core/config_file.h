// config.dat in the save folder: the window parameters kept between runs, nine little-endian
// 32-bit words.
#pragma once
#include <cstdint>
#include <string>

#include "platform/task.h"

struct AdvConfigRecord {
  int32_t x, y, width, height;
  int32_t flags;     // parameter flags word
  int32_t word_84;   // the platform words, by their parameter offsets
  int32_t word_100;
  int32_t word_96;
  int32_t word_104;
};
enum { ADV_CONFIG_SIZE = 36 };

// The smallest window the system accepts (the minimum tracking size).
enum { ADV_MIN_TRACK_WIDTH = 136, ADV_MIN_TRACK_HEIGHT = 39 };

// Reads the record; false for a missing, short or empty file, or one whose sizes or position
// no screen can have (then the defaults are used).
bool AdvConfigRead(const std::string& path, AdvConfigRecord* out);
// Writes the record whole (atomically); false when it cannot be written.
bool AdvConfigWrite(const std::string& path, const AdvConfigRecord& record);

// The record into the parameters; a width or height below the minimum becomes the screen's.
void AdvConfigToParams(const AdvConfigRecord& record, int32_t screen_width, int32_t screen_height,
                       KuvInitParams* params);
// The parameters as a record; the flags word always gets bit 0x08.
AdvConfigRecord AdvConfigFromParams(const KuvInitParams& params);

// A new config.dat: the window centred for the current size (stored into the parameters too),
// the flags and platform words as they are, and 1 at the last word. A file that cannot be
// written is skipped.
void AdvConfigWriteDefault(const std::string& path, KuvInitParams* params);

// config.dat at shut-down: the parameters in force, or the system's box when writing fails. A
// config.dat that cannot be created at all is skipped silently.
void AdvConfigSaveAtExit(const std::string& folder);
