// INI profile commands of group 0x12 and the INI file reader behind them (also used by
// start-up for System.ini). Reading scans the whole file with the engine's own rules (see
// util/ini_reader.h); writing goes through the profile service into the save folder only.
#pragma once
#include <cstddef>

// True for a plain file name: not empty, not "." or "..", no separator ("\" or "/", outside
// two-byte characters) and no drive colon. Anything else never reaches a path.
bool AdvIniPlainName(const char* name);

// The path of an INI file to read (260 bytes): "<save folder>\name" when that file exists,
// else "<game folder>\name" when that exists, else the bare name for the platform's search
// path and archives. False (a log line, destination empty) for a name that is not plain.
bool AdvProfilePath(char* dst, const char* name);

// Reads the file at `path` through the platform's file service and finds `key` in `section`.
// 1 with the value (to the end of its line, terminator included, cut to capacity - 1) in
// `dst`; 0 with `dst` untouched.
int AdvIniFindValue(char* dst, size_t capacity, const char* section, const char* key,
                    const char* path);

// The default, replaced by the value when one is found; trailing blanks and one pair of
// enclosing double quotes removed. Returns the length of the result.
size_t AdvIniGetString(const char* section, const char* key, const char* fallback, char* dst,
                       size_t capacity, const char* path);
