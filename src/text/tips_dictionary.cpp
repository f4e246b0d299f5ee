// The tips dictionary's table: the CSV reader, the kana rows, the sort and the access marks.
#include "text/tips_dictionary.h"

#include <algorithm>
#include <cstring>

#include "core/sjis_text.h"

namespace {

// Reads one field at a time from the CSV bytes.
class FieldReader {
 public:
  // Holds pointers into the caller's bytes and copies nothing, so the buffer must outlive the
  // reader.
  FieldReader(const char* data, size_t size) : p_(data), end_(data + size) {}
  bool More() const { return p_ < end_; }

  // Call while More() is true, since the first byte is read unchecked. The early return leaves a
  // line break alone, so "a,b,,\r\n" gives four fields: the third stops at its comma and the
  // fourth, empty, takes the CR LF.
  std::string Next() {
    std::string field;
    if (*p_ == ',') {
      ++p_;
      return field;
    }
    Collect(field);
    Skip('\r');
    Skip('\n');
    return field;
  }

 private:
  void Skip(char c) {
    if (p_ < end_ && *p_ == c) ++p_;
  }
  void Put(std::string& field, const char* from, size_t n) {
    // A piece goes in whole or not at all, so the limit can't split a double-byte character: at
    // 2045 bytes a pair is refused.
    if (field.size() + n <= ADV_TIPS_FIELD_LIMIT) field.append(from, n);
  }
  // Everything through the next LF, then a CR and an LF.
  void SkipComment() {
    const void* lf = std::memchr(p_, '\n', static_cast<size_t>(end_ - p_));
    p_ = lf ? static_cast<const char*>(lf) + 1 : end_;
    Skip('\r');
    Skip('\n');
  }
  void Collect(std::string& field) {
    bool spacesKept = false;  // after a double quote or a double-byte character
    // A bare LF doesn't stop the loop and stays in the field as text.
    while (p_ < end_ && *p_ != '\r') {
      const uint8_t b = static_cast<uint8_t>(*p_);
      if (b == ',') {
        ++p_;
        return;
      }
      if (b == '/' && p_ + 1 < end_ && p_[1] == '/') {
        // The field carries on after the comment: "ab//x\r\ncd" collects "abcd".
        SkipComment();
        continue;
      }
      if (b >= 0x80) {
        // A second byte can itself be 0x80 or more. Stepping by one would take it for a new first
        // byte and swallow what follows, perhaps the comma.
        const size_t n = p_ + 1 < end_ ? 2 : 1;
        Put(field, p_, n);
        p_ += n;
        spacesKept = true;
        continue;
      }
      // With the bytes ` ab "c d"` the first two spaces go and the one after the quote stays,
      // giving "abc d".
      const bool dropped = b == '"' || ((b == ' ' || b == 0x08) && !spacesKept);
      if (b == '"') spacesKept = true;
      if (!dropped) Put(field, p_, 1);
      ++p_;
    }
  }

  const char* p_;
  const char* end_;
};

// 0xA0 to 0xDF are left out because Shift_JIS half-width katakana are single bytes.
bool IsLead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// The character code at *i (a double-byte character as one 16-bit code), 0 at the end.
uint32_t CodeAt(const std::string& s, size_t* i) {
  if (*i >= s.size()) return 0;
  const uint8_t b = static_cast<uint8_t>(s[*i]);
  if (IsLead(b) && *i + 1 < s.size()) {
    const uint32_t code = (static_cast<uint32_t>(b) << 8) | static_cast<uint8_t>(s[*i + 1]);
    *i += 2;
    return code;
  }
  *i += 1;
  return b;
}

bool ReadingBelow(const AdvTipsRow& a, const AdvTipsRow& b) {
  const std::string& x = a.columns[1];
  const std::string& y = b.columns[1];
  size_t i = 0, j = 0;
  for (;;) {
    const uint32_t cx = CodeAt(x, &i), cy = CodeAt(y, &j);
    // Half-width 0xB1 sorts below 0x82A0, though a plain byte compare would put 0x82 first. A
    // reading that is a prefix of another comes first, its end counting as 0.
    if (cx != cy) return cx < cy;
    if (cx == 0) return false;
  }
}

const std::string* KanaTables() {
  // Full-width spaces hold the empty places, so a byte offset means the same kana row in each
  // table.
  static const std::string tables[] = {
      AdvSjisText(u8"あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもや　ゆ　よらりるれろわゐゑを").str(),
      AdvSjisText(u8"　　　　　がぎぐげござじずぜぞだぢづでど　　　　　ばびぶべぼ　　　　　　　　　　　　　　　　　　ん").str(),
      AdvSjisText(u8"ぁぃぅぇぉ　　　　　　　　　　　　　　　　　　　　ぱぴぷぺぽ　　　　　ゃ　ゅ　ょ　　　　　ゎ　　ん").str(),
      AdvSjisText(u8"アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤ　ユ　ヨラリルレロワヰヱヲ").str(),
      AdvSjisText(u8"　　ヴ　　ガギグゲゴザジズゼゾダヂヅデド　　　　　バビブベボ　　　　　　　　　　　　　　　　　　ン").str(),
      AdvSjisText(u8"ァィゥェォ　　　　　　　　　　　　　　　　　　　　パピプペポ　　　　　ャ　ュ　ョ　　　　　ヮ　　ン").str(),
      std::string(),
  };
  return tables;
}

}  // namespace

AdvTipsTable& AdvTipsTableGet() {
  static AdvTipsTable table;
  return table;
}

std::vector<AdvTipsRow> AdvTipsCsvParse(const char* data, size_t size) {
  std::vector<AdvTipsRow> rows;
  if (!data) return rows;
  FieldReader reader(data, size);
  AdvTipsRow row;
  int column = 0;
  while (reader.More() && rows.size() < ADV_TIPS_ROW_LIMIT) {
    row.columns[column] = reader.Next();
    if (++column < ADV_TIPS_COLUMNS) continue;
    row.lNumber = static_cast<int32_t>(rows.size());
    rows.push_back(std::move(row));
    // Moved-from strings have no guaranteed content, so the next row starts from a fresh one.
    row = AdvTipsRow{};
    column = 0;
  }
  return rows;
}

int32_t AdvTipsKanaRow(const std::string& reading) {
  const std::string key(reading.c_str(), strnlen(reading.c_str(), 2));  // as strstr sees it
  if (key.empty()) return -1;
  for (const std::string* table = KanaTables(); !table->empty(); ++table) {
    // A kana row is five characters of two bytes: か is found at byte 10 and gives row 1.
    const size_t at = table->find(key);
    if (at != std::string::npos) return static_cast<int32_t>(at / 10);
  }
  return -1;
}

void AdvTipsSort(std::vector<AdvTipsRow>& rows) { std::stable_sort(rows.begin(), rows.end(), ReadingBelow); }

void AdvTipsMarksRead(std::vector<AdvTipsRow>& rows, const std::string& bytes) {
  // The shorter side sets the count: an odd last byte is ignored, and rows past the bytes keep
  // their marks.
  const size_t n = std::min(rows.size(), bytes.size() / 2);
  for (size_t i = 0; i < n; ++i) {
    rows[i].bMark1 = static_cast<uint8_t>(bytes[2 * i] - 0x30);
    rows[i].bMark2 = static_cast<uint8_t>(bytes[2 * i + 1] - 0x30);
  }
}

std::string AdvTipsMarksBytes(const std::vector<AdvTipsRow>& rows) {
  const size_t n = std::min<size_t>(rows.size(), ADV_TIPS_SAVED_ROWS);
  std::string bytes(2 * n, '\0');
  for (size_t i = 0; i < n; ++i) {
    // The sum wraps at 8 bits and reading undoes it: mark 0xFF is stored as 0x2F and comes back as
    // 0xFF.
    bytes[2 * i] = static_cast<char>(rows[i].bMark1 + 0x30);
    bytes[2 * i + 1] = static_cast<char>(rows[i].bMark2 + 0x30);
  }
  return bytes;
}
