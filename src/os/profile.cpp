// The Windows profile functions over INI files (see os/profile.h for the rules).
#include "os/profile.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "os/file.h"
#include "os/text.h"

namespace adv::os {
namespace {

// Reads and edits INI files as a list of lines. parse cuts the contents into lines, classify
// labels each one and extracts its name and value, and find_section and find_key search the list
// by index. Reading copies the result into the caller's buffer; writing changes the list and
// passes it through serialise to the file. Each line keeps its original text and line end, so
// lines that are not edited are written back byte for byte. Nothing is cached between calls.
enum class LineKind { other, section, entry };

// text and end are what serialise writes, while name and value are parsed copies for searching, so
// an edit must change both. has_value separates "key" from "key=": both have an empty value, but
// only the second overrides the caller's default.
struct Line {
  std::string text;   // without its line end
  std::string end;    // "\r\n", "\n" or "" (the last line)
  LineKind kind = LineKind::other;
  std::string name;   // section name or key, trimmed
  std::string value;  // trimmed
  bool has_value = false;
};

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

// Expects a fresh Line with text already set; blank lines and comments simply keep the kind other.
void classify(Line* line) {
  const std::string_view text = trim(line->text);
  if (text.empty() || text.front() == ';') return;
  if (text.front() == '[') {
    std::string_view inner = text.substr(1);
    // The last "]" closes the name, so "[a]b]" is named "a]b" and text after it is ignored.
    // Without a "]" the rest of the line is the name.
    const size_t close = inner.rfind(']');
    if (close != std::string_view::npos) inner = inner.substr(0, close);
    line->kind = LineKind::section;
    line->name = std::string(trim(inner));
    return;
  }
  line->kind = LineKind::entry;
  // The first "=" splits the line, so "a=b=c" has the key "a" and the value "b=c". A line without
  // one is still a key, but has no value.
  const size_t equals = text.find('=');
  if (equals == std::string_view::npos) {
    line->name = std::string(text);
    return;
  }
  line->name = std::string(trim(text.substr(0, equals)));
  line->value = std::string(trim(text.substr(equals + 1)));
  line->has_value = true;
}

std::vector<Line> parse(const std::string& contents) {
  std::vector<Line> lines;
  size_t start = 0;
  // A final newline adds no empty line: "a\r\nb" gives "a" ending in "\r\n" and "b" with an empty
  // end, and "a\n" gives a single line.
  while (start < contents.size()) {
    Line line;
    size_t stop = contents.find('\n', start);
    if (stop == std::string::npos) {
      line.text = contents.substr(start);
      start = contents.size();
    } else {
      // The stop > start test keeps stop - 1 inside this line, which matters for an empty line at
      // the start of the file.
      const bool crlf = stop > start && contents[stop - 1] == '\r';
      line.text = contents.substr(start, stop - start - (crlf ? 1 : 0));
      line.end = crlf ? "\r\n" : "\n";
      start = stop + 1;
    }
    classify(&line);
    lines.push_back(std::move(line));
  }
  return lines;
}

std::string serialise(const std::vector<Line>& lines) {
  std::string out;
  for (const Line& line : lines) out += line.text + line.end;
  return out;
}

// The section's range of lines: [header, end). npos when missing.
struct Range {
  size_t header = std::string::npos;
  size_t end = 0;
};

// The first section with a matching name wins; a later one of the same name is not searched. The
// range stops at the next header, whatever its name: headers at 2 and 5 give [2, 5), so the
// entries lie at 3 and 4.
Range find_section(const std::vector<Line>& lines, std::string_view section) {
  Range range;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].kind != LineKind::section) continue;
    if (range.header != std::string::npos) {
      range.end = i;
      return range;
    }
    if (sjis_equal_ignore_case(lines[i].name, section)) range.header = i;
  }
  range.end = lines.size();
  return range;
}

// The first of several equal keys wins, and entries above the first header are out of reach
// because they belong to no section.
size_t find_key(const std::vector<Line>& lines, const Range& range, std::string_view key) {
  if (range.header == std::string::npos) return std::string::npos;
  for (size_t i = range.header + 1; i < range.end; ++i)
    if (lines[i].kind == LineKind::entry && sjis_equal_ignore_case(lines[i].name, key)) return i;
  return std::string::npos;
}

// Removes one pair only: ""a"" becomes "a". The length test keeps a lone quote from being taken as
// both ends of a pair.
std::string_view strip_quotes(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

// Copies a value, cut to size - 1 characters; returns the characters copied.
uint32_t copy_value(std::string_view value, char* buffer, uint32_t size) {
  // size must be at least 1, which get_private_profile_string checks first; at 0, size - 1 would
  // wrap to a huge count. "hello" with size 4 is stored as "hel" and returns 3.
  const size_t n = std::min<size_t>(value.size(), size - 1);
  std::memcpy(buffer, value.data(), n);
  buffer[n] = '\0';
  return static_cast<uint32_t>(n);
}

// Copies NUL-separated names ending in a second NUL; a list that does not fit is cut and still
// ends in two NULs, and the result is then size - 2.
uint32_t copy_list(const std::vector<std::string>& names, char* buffer, uint32_t size) {
  std::string list;
  for (const std::string& name : names) {
    list += name;
    list.push_back('\0');
  }
  // The names "a" and "bc" make 5 bytes and need 6 with the second NUL. With size 6 the result is
  // 5; with size 5 the first 3 bytes are kept, two NULs follow and the result is 3.
  if (list.size() + 1 <= size) {
    std::memcpy(buffer, list.data(), list.size());
    buffer[list.size()] = '\0';
    return static_cast<uint32_t>(list.size());
  }
  // One byte cannot hold two NULs, and size - 2 would wrap below.
  if (size < 2) {
    buffer[0] = '\0';
    return 0;
  }
  std::memcpy(buffer, list.data(), size - 2);
  buffer[size - 2] = '\0';
  buffer[size - 1] = '\0';
  return size - 2;
}

// The default without its trailing spaces (one leading space is kept, as Windows does).
std::string_view clean_default(const char* default_value) {
  std::string_view text = default_value ? default_value : "";
  while (text.size() > 1 && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// A null file is not read and gives an empty list, so looking up a key in it ends in the default.
std::vector<Line> load(const char* file, bool* read_ok) {
  std::string contents;
  *read_ok = file && read_whole_file(file, &contents);
  return parse(contents);
}

// The first line end found decides for the whole file, even when the file mixes both kinds.
std::string line_end_of(const std::vector<Line>& lines) {
  for (const Line& line : lines)
    if (!line.end.empty()) return line.end;
  return "\r\n";
}

bool store(const std::vector<Line>& lines, const char* file) {
  const std::string contents = serialise(lines);
  return write_file_atomic(file, contents.data(), contents.size());
}

Line make_line(std::string text, LineKind kind, std::string name, std::string value, const std::string& end) {
  Line line;
  line.text = std::move(text);
  line.end = end;
  line.kind = kind;
  line.name = std::move(name);
  line.value = std::move(value);
  line.has_value = kind == LineKind::entry;
  return line;
}

}  // namespace

uint32_t get_private_profile_string(const char* section, const char* key, const char* default_value,
                                    char* buffer, uint32_t size, const char* file) {
  if (!buffer || size == 0) return 0;
  bool read_ok = false;
  const std::vector<Line> lines = load(file, &read_ok);
  // Trailing spaces go first so that a closing quote followed by spaces comes last and its pair is
  // recognised.
  const std::string_view fallback = strip_quotes(clean_default(default_value));
  if (!section) {
    std::vector<std::string> names;
    for (const Line& line : lines)
      if (line.kind == LineKind::section) names.push_back(line.name);
    return copy_list(names, buffer, size);
  }
  const Range range = find_section(lines, section);
  if (!key) {
    std::vector<std::string> keys;
    if (range.header != std::string::npos)
      for (size_t i = range.header + 1; i < range.end; ++i)
        if (lines[i].kind == LineKind::entry) keys.push_back(lines[i].name);
    // A missing section and one without entries both give the default as a plain value, not as a
    // list.
    if (keys.empty()) return copy_value(fallback, buffer, size);
    return copy_list(keys, buffer, size);
  }
  const size_t at = find_key(lines, range, key);
  // A key written without "=" counts as missing here, whereas "key=" returns an empty value.
  if (at == std::string::npos || !lines[at].has_value) return copy_value(fallback, buffer, size);
  return copy_value(strip_quotes(lines[at].value), buffer, size);
}

int get_private_profile_int(const char* section, const char* key, int default_value, const char* file) {
  char buffer[64];
  // The empty default makes a missing key and an empty value look alike: both return 0 characters.
  if (get_private_profile_string(section, key, "", buffer, sizeof buffer, file) == 0) return default_value;
  const char* p = buffer;
  while (is_blank(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  // Unsigned arithmetic wraps on overflow, where a signed sum would be undefined: "4294967295"
  // comes out as -1, and "-5" as 0 - 5, which converts to -5.
  uint32_t value = 0;
  while (*p >= '0' && *p <= '9') value = value * 10 + static_cast<uint32_t>(*p++ - '0');
  return static_cast<int>(negative ? 0u - value : value);
}

bool write_private_profile_string(const char* section, const char* key, const char* value, const char* file) {
  if (!section || !file) return false;
  // The old contents come from the folder's own entry: a file there that cannot be read, or a
  // link, a folder or anything else in its place, is left alone.
  std::string contents;
  if (!read_own_file(file, &contents)) return false;
  std::vector<Line> lines = parse(contents);
  // The range holds indexes into lines, so it is valid only until lines are inserted or erased;
  // each branch below makes its edit and then returns.
  const Range range = find_section(lines, section);
  const std::string end = line_end_of(lines);

  if (!key) {  // delete the section
    // Deleting something that is not there succeeds without writing the file.
    if (range.header == std::string::npos) return true;
    // The range runs up to the next header, so the comments and blank lines of the section go with
    // it.
    lines.erase(lines.begin() + static_cast<long>(range.header), lines.begin() + static_cast<long>(range.end));
    return store(lines, file);
  }
  const size_t at = find_key(lines, range, key);
  if (!value) {  // delete the key
    if (at == std::string::npos) return true;
    lines.erase(lines.begin() + static_cast<long>(at));
    return store(lines, file);
  }
  if (at != std::string::npos) {
    // An unchanged value leaves the file untouched. The comparison uses the stored text with its
    // quotes, so a stored "a" in quotes differs from a bare a.
    if (lines[at].has_value && lines[at].value == value) return true;
    // The key keeps the spelling found in the file, while blanks around "=" are lost: "Key = 1"
    // set to 2 becomes "Key=2". The line's own end stays as it was.
    const std::string name = lines[at].name;
    lines[at].text = name + "=" + value;
    lines[at].value = value;
    lines[at].has_value = true;
    return store(lines, file);
  }
  Line entry = make_line(std::string(key) + "=" + value, LineKind::entry, key, value, end);
  if (range.header == std::string::npos) {
    // Without this the new header would be glued to the end of an unterminated last line.
    if (!lines.empty() && lines.back().end.empty()) lines.back().end = end;
    lines.push_back(make_line("[" + std::string(section) + "]", LineKind::section, section, "", end));
    lines.push_back(std::move(entry));
    return store(lines, file);
  }
  // The entry goes below the last line that is not blank, so blank lines before the next header
  // stay between the sections. With the header at 2, an entry at 3, a blank line at 4 and the end
  // at 5, insert is 4. A section with nothing in it gets the entry directly below its header.
  size_t insert = range.header + 1;
  for (size_t i = range.header + 1; i < range.end; ++i)
    if (!trim(lines[i].text).empty()) insert = i + 1;
  if (lines[insert - 1].end.empty()) lines[insert - 1].end = end;
  lines.insert(lines.begin() + static_cast<long>(insert), std::move(entry));
  return store(lines, file);
}

}  // namespace adv::os
