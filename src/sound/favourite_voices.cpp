// The favourites store and its text file. One line per live record:
//   NNNNNN,F,"name","voice","text"<CR><LF>
// The file is read as untrusted input: every field is bounded, the record count is capped and a
// file that does not have this form is refused whole.
#include "sound/favourite_voices.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "os/file.h"
#include "platform/log.h"
#include "script/script_paths.h"
#include "util/sjis.h"

namespace {

// A favourites file holds at most 1024 lines of at most ~700 bytes.
constexpr int64_t kFileLimit = 1 << 20;

AdvFavoriteStore g_store;

// Copies at most CAPACITY - 1 bytes of SRC into DST, never splitting a double-byte character.
void CopyCut(char* dst, size_t capacity, std::string_view src) { AdvSjisCopyCut(dst, capacity, src.data(), src.size()); }

int32_t NextNumber(const AdvFavoriteStore& s) {
  if (s.count == 0) return 0;
  int64_t largest = INT32_MIN;
  for (int i = 0; i < s.count; ++i) largest = std::max<int64_t>(largest, s.records[i].number);
  return largest >= INT32_MAX ? -1 : static_cast<int32_t>(largest + 1);
}

std::string FilePath() {
  return g_store.path[0] ? AdvSaveFolderTarget(g_store.path) : std::string();
}

// One line of the file.
std::string Line(const AdvFavoriteRecord& r) {
  char head[32];
  std::snprintf(head, sizeof head, "%06d,%1d,\"", r.number, static_cast<int>(r.flag));
  std::string line = head;
  line.append(r.name, strnlen(r.name, sizeof r.name));
  line += "\",\"";
  line.append(r.voice, strnlen(r.voice, sizeof r.voice));
  line += "\",\"";
  line.append(r.text, strnlen(r.text, sizeof r.text));
  line += "\"\r\n";
  return line;
}

// Reads the favourites file's lines one by one.
class LineReader {
 public:
  explicit LineReader(std::string_view data) : data_(data) {}
  bool done() const { return at_ >= data_.size(); }

  // A decimal field of 1..DIGITS digits (a "-" first when SIGNED) ending at ",", within [lo, hi].
  bool Number(size_t digits, bool is_signed, int64_t lo, int64_t hi, int64_t* out) {
    const size_t comma = data_.find(',', at_);
    if (comma == std::string_view::npos) return false;
    std::string_view field = data_.substr(at_, comma - at_);
    bool negative = false;
    if (is_signed && !field.empty() && field.front() == '-') {
      negative = true;
      field.remove_prefix(1);
    }
    if (field.empty() || field.size() > digits) return false;
    int64_t v = 0;
    for (char c : field) {
      if (c < '0' || c > '9') return false;
      v = v * 10 + (c - '0');
    }
    v = negative ? -v : v;
    if (v < lo || v > hi) return false;
    *out = v;
    at_ = comma + 1;
    return true;
  }
  // A quoted field ended by END (the quote, then what follows it), bounded to CAPACITY.
  bool Quoted(std::string_view end, char* dst, size_t capacity) {
    if (at_ >= data_.size() || data_[at_] != '"') return false;
    const size_t start = at_ + 1;
    const size_t line_end = LineEnd(start);
    const size_t stop = data_.find(end, start);
    if (stop == std::string_view::npos || stop > line_end) return false;
    if (!Text(data_.substr(start, stop - start))) return false;
    CopyCut(dst, capacity, data_.substr(start, stop - start));
    AdvFavoriteKeepWritable(dst, false);
    at_ = stop + end.size() - 1;  // on the opening quote of the next field
    return true;
  }
  // The last field: up to the quote that closes the line (CR LF, LF or the end of the file).
  bool LastQuoted(char* dst, size_t capacity) {
    if (at_ >= data_.size() || data_[at_] != '"') return false;
    const size_t start = at_ + 1;
    const size_t line_end = LineEnd(start);
    size_t stop = line_end;
    if (stop > start && data_[stop - 1] == '\r') --stop;
    if (stop <= start || data_[stop - 1] != '"') return false;
    if (!Text(data_.substr(start, stop - 1 - start))) return false;
    CopyCut(dst, capacity, data_.substr(start, stop - 1 - start));
    at_ = line_end == data_.size() ? line_end : line_end + 1;
    return true;
  }

 private:
  // A field holds text: a NUL byte would end it early and the record would not write back the
  // same.
  static bool Text(std::string_view field) { return field.find('\0') == std::string_view::npos; }
  size_t LineEnd(size_t from) const {
    const size_t lf = data_.find('\n', from);
    return lf == std::string_view::npos ? data_.size() : lf;
  }
  std::string_view data_;
  size_t at_ = 0;
};

bool ReadRecord(LineReader& in, AdvFavoriteRecord* r) {
  int64_t number = 0, flag = 0;
  *r = {};
  if (!in.Number(10, false, 0, INT32_MAX, &number) || !in.Number(4, true, -128, 127, &flag)) return false;
  r->number = static_cast<int32_t>(number);
  r->flag = static_cast<int8_t>(flag);
  return in.Quoted("\",\"", r->name, sizeof r->name) && in.Quoted("\",\"", r->voice, sizeof r->voice) &&
         in.LastQuoted(r->text, sizeof r->text);
}

bool ReadFile(const std::string& path, std::string* data) {
  const int fd = adv::os::open_read(path.c_str());
  if (fd < 0) return false;
  const int64_t size = adv::os::file_size(fd);
  bool ok = size >= 0 && size <= kFileLimit;
  if (ok) {
    data->resize(static_cast<size_t>(size));
    ok = adv::os::read_file(fd, data->data(), data->size()) == size;
  }
  adv::os::close_file(fd);
  return ok;
}

}  // namespace

AdvFavoriteStore& AdvFavoriteStoreGet() { return g_store; }

void AdvFavoriteKeepWritable(char* field, bool last) {
  std::string_view text(field);
  text = text.substr(0, text.find('\n'));
  if (!last) {
    text = text.substr(0, text.find("\",\""));
    if (text.size() >= 2 && text.substr(text.size() - 2) == "\",") text.remove_suffix(1);
  }
  field[text.size()] = 0;
}

void AdvFavoriteStripMarkup(char* text) {
  char* out = text;
  for (const char* in = text; *in;) {
    const char* close = *in == '<' ? std::strchr(in, '>') : nullptr;
    if (close) {
      in = close + 1;
    } else {
      *out++ = *in++;
    }
  }
  *out = 0;
}

int32_t AdvFavAdd(int32_t number, const char* name, const char* voice, const char* text) {
  AdvFavoriteStore& s = g_store;
  if (s.count >= ADV_FAVORITE_RECORDS || s.count >= s.capacity) return -1;
  if (number < 0) number = NextNumber(s);
  if (number < 0) return -1;  // the numbers have run out
  AdvFavoriteRecord& r = s.records[s.count];
  r = {};
  r.number = number;
  CopyCut(r.name, sizeof r.name, name ? name : "");
  AdvFavoriteKeepWritable(r.name, false);
  char stripped[ADV_FAVORITE_TEXT + 1] = {};
  AdvSjisCopyCut(stripped, sizeof stripped, text ? text : "");
  AdvFavoriteStripMarkup(stripped);
  CopyCut(r.text, sizeof r.text, stripped);
  AdvFavoriteKeepWritable(r.text, true);
  CopyCut(r.voice, sizeof r.voice, voice ? voice : "");
  AdvFavoriteKeepWritable(r.voice, false);
  ++s.count;
  return number;
}

int AdvFavSave() {
  const std::string path = FilePath();
  if (path.empty()) return 0;
  std::string data;
  for (int i = 0; i < g_store.count; ++i)
    if (g_store.records[i].number >= 0) data += Line(g_store.records[i]);
  return adv::os::write_file_atomic(path.c_str(), data.data(), data.size()) ? 1 : 0;
}

int32_t AdvFavLoad() {
  const std::string path = FilePath();
  std::string data;
  if (path.empty() || !ReadFile(path, &data)) return -1;
  std::vector<AdvFavoriteRecord> records;
  LineReader in(data);
  while (!in.done() && records.size() < ADV_FAVORITE_RECORDS) {
    AdvFavoriteRecord r;
    if (!ReadRecord(in, &r)) {
      KuvDebugPrintf(KUV_LOG_ERROR, 0, "favload refused [%s]: line %d", g_store.path,
                     static_cast<int>(records.size()) + 1);
      return -1;
    }
    records.push_back(r);
  }
  std::copy(records.begin(), records.end(), g_store.records);
  g_store.count = static_cast<int32_t>(records.size());
  return g_store.count;
}
