/*
 * Turns the text of a table into one block that the script commands can index, and frees such
 * blocks when a context's files are closed together. Parsing first cleans the text, then cuts it
 * into fields, growing a value area and a text pool side by side and joining them at the end. Text
 * values hold offsets relative to the pool, so they stay valid wherever the value area ends.
 */
#include "script/data_files.h"

#include <cctype>
#include <cstring>

#include "core/context.h"
#include "platform/list.h"
#include "platform/memory.h"
#include "util/number_text.h"
#include "util/sjis.h"

namespace {

// The cast matters: isspace is undefined for negative values, which a plain char can hold for
// Shift-JIS bytes.
bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

std::vector<char> AdvDataFileClean(const char* text, size_t size) {
  std::vector<char> out;
  out.reserve(size + 1);
  size_t i = 0;
  while (i < size) {
    const char c = text[i];
    if (c == '"') {
      // A quoted run up to the next quote (or the end), copied as it is.
      out.push_back(c);
      ++i;
      while (i < size && text[i] != '"') {
        if (text[i] != 0) out.push_back(text[i]);
        ++i;
      }
      if (i < size) out.push_back(text[i++]);
    } else if (c == '/' && i + 1 < size && text[i + 1] == '/') {
      // A comment and its line end.
      while (i < size && !IsLineEnd(text[i])) ++i;
      if (i < size && text[i] == '\r') ++i;
      if (i < size && text[i] == '\n') ++i;
    } else if (IsLineEnd(c)) {
      // Writes no LF at the start or after another, so CR LF gives one.
      if (!out.empty() && out.back() != '\n') out.push_back('\n');
      ++i;
    } else {
      if (c != 0 && !IsBlank(c)) out.push_back(c);
      ++i;
    }
  }
  // The terminator is always there, so the parser can subtract 1 from the size even for empty
  // input.
  out.push_back(0);
  return out;
}

std::vector<uint8_t> AdvDataFileParse(const char* text, size_t size, uint32_t* value_size) {
  const std::vector<char> clean = AdvDataFileClean(text, size);
  const size_t length = clean.size() - 1;
  std::vector<uint8_t> values;
  std::vector<uint8_t> pool;
  char field[ADV_DATA_FILE_FIELD + 3];
  size_t pos = 0;
  while (pos < length) {
    const int step = AdvSjisToken(field, clean.data() + pos, ",\n", ADV_DATA_FILE_FIELD, length - pos);
    pos += static_cast<size_t>(step);
    if (field[0] == '"') {
      const char* start = field + 1;
      const char* close = std::strchr(start, '"');
      size_t n = close ? static_cast<size_t>(close - start) : std::strlen(start);
      if (n > ADV_DATA_FILE_TEXT) n = ADV_DATA_FILE_TEXT;
      // Taken before the entry is added, so it is the offset of its length bytes. The input
      // 12,"ab" gives values 12 and 0x80000000, then the pool bytes 02 00 61 62.
      PutU32(values, ADV_DATA_FILE_TEXT_BIT | static_cast<uint32_t>(pool.size()));
      pool.push_back(static_cast<uint8_t>(n));
      pool.push_back(static_cast<uint8_t>(n >> 8));
      pool.insert(pool.end(), start, start + n);
    } else {
      PutU32(values, static_cast<uint32_t>(AdvParseDec(field, nullptr)));
    }
  }
  *value_size = static_cast<uint32_t>(values.size());
  values.insert(values.end(), pool.begin(), pool.end());
  return values;
}

void AdvDataFilesCloseAll(AdvContext* context) {
  if (!context->dataFiles) return;
  while (auto* file = static_cast<AdvDataFile*>(KuvListPopFirst(context->dataFiles))) {
    if (file->lpBuffer) KuvMemoryFree(file->lpBuffer);
    KuvMemoryFree(file);
  }
  KuvListRelease(context->dataFiles);
  // With the list gone, lookups find nothing, open_file fails, and a second call returns at once.
  context->dataFiles = 0;
}
