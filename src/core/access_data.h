// access.dat and the list of used files that are not in File.dat (AdvEntryFileList).
// access.dat holds the list's 33-byte records {32-byte NUL-padded name, flag byte} in list
// order, scrambled over its whole 32-bit words (the last size mod 4 bytes stay plain).
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

struct AdvAccessEntry {
  char szFileName[32];  // NUL-padded; a name of exactly 32 bytes has no NUL
  uint8_t bFlag;        // 3 when added by use, 0 after AdvEntryFileClear
};

constexpr size_t kAdvAccessEntrySize = 33;
constexpr size_t kAdvAccessNameSize = 32;
constexpr uint8_t kAdvAccessFlagUsed = 3;

// The list; new entries go to the front.
class AdvEntryFileList {
 public:
  const std::deque<AdvAccessEntry>& entries() const { return entries_; }
  std::deque<AdvAccessEntry>& entries() { return entries_; }
  size_t size() const { return entries_.size(); }
  void clear() { entries_.clear(); }

 private:
  std::deque<AdvAccessEntry> entries_;
};

// The entry of a name (exact, case-sensitive), or null.
AdvAccessEntry* AdvEntryFileFind(AdvEntryFileList& list, const char* name);
// Puts a name at the front. 1, or 0 when the name is longer than 32 bytes.
int AdvEntryFileInsert(AdvEntryFileList& list, const char* name, uint8_t flag);
// Inserts a name not yet listed with flag 3; a refused name logs
// "entry filename buffer over '%s'" at level 10.
void AdvEntryFileAdd(AdvEntryFileList& list, const char* name);
// Sets a listed name's flag to 0.
void AdvEntryFileClear(AdvEntryFileList& list, const char* name);

// The access.dat image of a list (scrambled), and the list read from one: each record is
// inserted at the front, so the list comes back in reverse file order. A size that is not a
// multiple of 33 is refused (false, the list untouched).
std::vector<uint8_t> AdvAccessSerialize(const AdvEntryFileList& list);
bool AdvAccessParse(AdvEntryFileList& list, const uint8_t* data, size_t size);

// Reads "<save folder>\access.dat" into the list; a missing or empty file leaves it empty.
// A bad file is refused with a log line.
void AdvAccessLoad(AdvEntryFileList& list, const std::string& save_folder);
// Writes the list to "<save folder>\access.dat" through a temporary file. 1, or 0 when there
// is no list or the file cannot be written (logged).
int AdvAccessSave(const AdvEntryFileList* list, const std::string& save_folder);
