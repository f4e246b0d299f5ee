/*
 * Turns the operand words of script commands into label offsets, texts and file names. A text or
 * name operand is either none, a string variable marked by the string bit, or a position in a
 * loaded table. Operands outside their table give 0 or an empty result instead of an error. When a
 * file name is to be marked, its File.dat record is flagged, and a name without a record goes to
 * the entry file list.
 */
#include "script/operands.h"

#include <cstring>
#include <string>

#include "core/access_data.h"
#include "core/context.h"
#include "core/task_data.h"
#include "script/value_stack.h"
#include "util/sjis.h"

namespace {

// Reads little-endian byte by byte, so the table needs no alignment.
uint32_t ReadU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Upper-cases the ASCII letters of a name; a byte of 0x80 or more and the byte after it form
// one double-byte character and stay as they are.
void UpperCaseName(char* name, size_t size) {
  for (size_t i = 0; i < size && name[i]; ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (c >= 0x80) {
      if (i + 1 < size && name[i + 1]) ++i;
    } else if (c >= 'a' && c <= 'z') {
      name[i] = static_cast<char>(c - 'a' + 'A');
    }
  }
}

// Without task data nothing is recorded.
void MarkName(AdvContext* context, const char* name) {
  AdvTaskData* data = AdvTaskDataGet();
  if (!data) return;
  int32_t record = AdvFileFind(&context->tables, name);
  if (record >= 0) {
    AdvAccessFlagSet(data->tables, static_cast<uint32_t>(record));
  } else if (data->tables.lpEntryFileList) {
    AdvEntryFileAdd(*data->tables.lpEntryFileList, name);
  }
}

}  // namespace

bool AdvPointValid(const AdvScriptTables* tables, uint32_t n) {
  // Label 0 is valid even when no list is loaded.
  if (n == 0) return true;
  return n <= tables->pointListSize / 4 && tables->pointList != nullptr;
}

uint32_t AdvPointOffset(const AdvScriptTables* tables, uint32_t n) {
  if (n == 0 || !AdvPointValid(tables, n)) return 0;
  // The list is stored back to front: in a list of 40 bytes label 1 is read at offset 36 and label
  // 10 at offset 0.
  return ReadU32(tables->pointList + tables->pointListSize - 4 * n);
}

void AdvGetText(AdvContext* context, void* destination, uint32_t value, size_t capacity) {
  if (capacity == 0) return;
  uint8_t* out = static_cast<uint8_t*>(destination);
  // Each early return below relies on this: it leaves text number 0 and an empty text. Text from a
  // variable keeps number 0 too.
  std::memset(out, 0, capacity);
  if (value == ADV_OPERAND_NONE) return;
  if (value & ADV_OPERAND_STRING_BIT) {
    const char* text = AdvGetVarString(context, value & ~ADV_OPERAND_STRING_BIT);
    if (capacity <= 4) return;
    AdvSjisCopyCut(reinterpret_cast<char*>(out + 4), capacity - 4, text);
    return;
  }
  const AdvScriptTables& t = context->tables;
  // For table text the value is a byte offset into the list, not a text number.
  if (!t.textList || value >= t.textListSize) return;
  size_t n = t.textListSize - value;
  if (n > capacity) n = capacity;
  std::memcpy(out, t.textList + value, n);
  out[capacity - 1] = 0;
  // A text longer than the capacity is cut at a character boundary.
  if (capacity <= 4 || n <= 4) return;
  const char* source = reinterpret_cast<const char*>(t.textList + value + 4);
  const size_t whole = strnlen(source, t.textListSize - value - 4);
  // Beside the 4-byte number and the terminator, capacity - 5 bytes of text fit: 11 for a capacity
  // of 16. A longer text is copied again so that no character is split.
  if (whole > capacity - 5) AdvSjisCopyCut(reinterpret_cast<char*>(out + 4), capacity - 4, source, whole);
}

std::string AdvFileNameFull(AdvContext* context, uint32_t value) {
  if (value == ADV_OPERAND_NONE) return {};
  if (value & ADV_OPERAND_STRING_BIT) {
    const uint32_t n = value & ~ADV_OPERAND_STRING_BIT;
    if (n == ADV_OPERAND_NONE) return {};
    std::string name = AdvGetVarString(context, n);
    // Web addresses keep their case; other names are upper-cased.
    if (name.compare(0, 4, "http") != 0) UpperCaseName(name.data(), name.size());
    return name;
  }
  const AdvScriptTables& t = context->tables;
  // Computed in 64 bits, so a huge record number cannot wrap round to a valid offset.
  const uint64_t offset = ADV_TABLE_HEADER_SIZE + uint64_t(value) * ADV_FILE_RECORD_SIZE;
  if (!t.fileList || offset + ADV_FILE_RECORD_SIZE > t.fileListSize) return {};
  const char* record = reinterpret_cast<const char*>(t.fileList + offset);
  // A name that fills its record has no terminator, hence the bounded length.
  return std::string(record, strnlen(record, ADV_FILE_RECORD_SIZE));
}

void AdvGetFileName(AdvContext* context, char destination[32], uint32_t value, bool mark) {
  std::memset(destination, 0, 32);
  if (value == ADV_OPERAND_NONE) return;
  if (value & ADV_OPERAND_STRING_BIT) {
    // Longer names are cut to the 31 bytes the buffer holds, never half a character.
    AdvSjisCopyCut(destination, 32, AdvFileNameFull(context, value).c_str());
    if (mark && destination[0] && std::strncmp(destination, "http", 4) != 0) MarkName(context, destination);
    return;
  }
  const AdvScriptTables& t = context->tables;
  uint64_t offset = ADV_TABLE_HEADER_SIZE + uint64_t(value) * ADV_FILE_RECORD_SIZE;
  if (!t.fileList || offset + ADV_FILE_RECORD_SIZE > t.fileListSize) return;
  if (mark) {
    AdvTaskData* data = AdvTaskDataGet();
    // The operand is the record number itself, so no search by name is needed.
    if (data) AdvAccessFlagSet(data->tables, value);
  }
  // A stored name of 32 bytes keeps its first 31 (its last character whole).
  AdvSjisCopyCut(destination, 32, reinterpret_cast<const char*>(t.fileList + offset), 32);
}

int32_t AdvFileFind(const AdvScriptTables* tables, const char* name) {
  if (!tables->fileList || tables->fileListSize < ADV_TABLE_HEADER_SIZE + ADV_FILE_RECORD_SIZE)
    return -1;
  // Zero padding lets a short name match its record over all 32 bytes; of a longer name only the
  // first 32 count.
  uint8_t key[32] = {};
  std::memcpy(key, name, strnlen(name, 32));
  int64_t low = 0;
  // Signed, because high drops to -1 when the name sorts before record 0.
  int64_t high = (tables->fileListSize - ADV_TABLE_HEADER_SIZE) / ADV_FILE_RECORD_SIZE - 1;
  while (low <= high) {
    int64_t mid = low + (high - low) / 2;
    const uint8_t* record = tables->fileList + ADV_TABLE_HEADER_SIZE + mid * ADV_FILE_RECORD_SIZE;
    // The search needs the records in ascending order of their unsigned bytes; an unsorted list
    // would miss names.
    int c = std::memcmp(key, record, 32);
    if (c == 0) return static_cast<int32_t>(mid);
    if (c < 0) high = mid - 1; else low = mid + 1;
  }
  return -1;
}
