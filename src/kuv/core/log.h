// The platform log, as UTF-8: every line up to --log-level goes to the --log file; stderr gets
// the errors (level 0), and in debug mode every line, which the output debug view also keeps.
#pragma once
#include <string>

namespace kuv {

// Opens (and empties) the --log file of options() and takes the --log-level filter; a file
// that is open already stays open.
void log_start();
// Closes the log file; lines still go to stderr.
void log_stop();
// Whether a line of LEVEL passes the filter and goes anywhere.
bool log_wanted(int level);
// Writes one line (CP932 or ASCII, without the newline) when LEVEL passes the filter.
void log_line(int level, const std::string& cp932);
// CP932 bytes to UTF-8; a byte sequence that is no CP932 becomes "?".
std::string cp932_to_utf8(const std::string& cp932);

}  // namespace kuv

#include <cstdarg>
namespace kuv {
// printf formatting into a string.
std::string format_text(const char* format, va_list ap);
}  // namespace kuv
