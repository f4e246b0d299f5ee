/*
 * Keeps a list of file names, each with a flag byte, and carries it between memory and access.dat
 * in the save folder. Saving lays the entries out as fixed-size records, scrambles them and writes
 * the file; loading reads it whole, undoes the scrambling and inserts the records one by one. The
 * caller owns the list, and loading adds to what it already holds.
 */
#include "core/access_data.h"

#include <cstring>

#include "core/sjis_text.h"
#include "core/system_file_io.h"
#include "platform/log.h"
#include "script/scramble.h"

namespace {

constexpr char kAccessFile[] = "access.dat";
// A list of a million names is far beyond any game; a larger file is not taken in.
constexpr size_t kMaxAccessFileSize = kAdvAccessEntrySize * 1000000;

// A name may fill its field with no terminating zero, so the length is measured within the field.
// The comparison is by bytes, so upper and lower case differ.
bool same_name(const AdvAccessEntry& entry, const char* name, size_t length) {
  return strnlen(entry.szFileName, kAdvAccessNameSize) == length &&
         std::memcmp(entry.szFileName, name, length) == 0;
}

// The scrambler works on whole 32-bit words; the tail stays plain.
size_t word_part(size_t size) { return size & ~static_cast<size_t>(3); }

}  // namespace

AdvAccessEntry* AdvEntryFileFind(AdvEntryFileList& list, const char* name) {
  // Looking one byte past the limit tells a name that just fits from one that is too long, without
  // reading further.
  const size_t length = strnlen(name, kAdvAccessNameSize + 1);
  if (length > kAdvAccessNameSize) return nullptr;
  for (AdvAccessEntry& entry : list.entries())
    if (same_name(entry, name, length)) return &entry;
  return nullptr;
}

int AdvEntryFileInsert(AdvEntryFileList& list, const char* name, uint8_t flag) {
  const size_t length = strnlen(name, kAdvAccessNameSize + 1);
  if (length > kAdvAccessNameSize) return 0;
  AdvAccessEntry entry{};
  std::memcpy(entry.szFileName, name, length);
  entry.bFlag = flag;
  // New entries go to the front and duplicates are not checked here, so a search finds the newest.
  // Records A, B in a file therefore end up as B, A.
  list.entries().push_front(entry);
  return 1;
}

// A name already listed keeps its flag, even a cleared one. The log line is reached only when the
// name is too long.
void AdvEntryFileAdd(AdvEntryFileList& list, const char* name) {
  if (AdvEntryFileFind(list, name)) return;
  if (!AdvEntryFileInsert(list, name, kAdvAccessFlagUsed))
    KuvDebugPrintf(KUV_LOG_TRACE, 0, "entry filename buffer over '%s'", name);
}

// Only the flag is zeroed; the entry stays in the list and is still saved.
void AdvEntryFileClear(AdvEntryFileList& list, const char* name) {
  if (AdvAccessEntry* entry = AdvEntryFileFind(list, name)) entry->bFlag = 0;
}

std::vector<uint8_t> AdvAccessSerialize(const AdvEntryFileList& list) {
  std::vector<uint8_t> out;
  out.reserve(list.size() * kAdvAccessEntrySize);
  for (const AdvAccessEntry& entry : list.entries()) {
    out.insert(out.end(), entry.szFileName, entry.szFileName + kAdvAccessNameSize);
    out.push_back(entry.bFlag);
  }
  // Scrambling waits until the whole buffer is laid out, since it works across it in words: of 10
  // bytes, 8 would be scrambled and 2 left plain.
  AdvDataScramble(out.data(), word_part(out.size()));
  return out;
}

bool AdvAccessParse(AdvEntryFileList& list, const uint8_t* data, size_t size) {
  // Tested before anything is inserted, so a refused size leaves the list as it was.
  if (size % kAdvAccessEntrySize != 0) return false;
  std::vector<uint8_t> plain(data, data + size);
  AdvDataUnscramble(plain.data(), word_part(plain.size()));
  for (size_t at = 0; at < plain.size(); at += kAdvAccessEntrySize) {
    // The extra zero byte ends a name that fills its whole field.
    char name[kAdvAccessNameSize + 1] = {};
    std::memcpy(name, plain.data() + at, kAdvAccessNameSize);
    AdvEntryFileInsert(list, name, plain[at + kAdvAccessNameSize]);
  }
  return true;
}

void AdvAccessLoad(AdvEntryFileList& list, const std::string& save_folder) {
  std::vector<uint8_t> bytes;
  const std::string path = adv::JoinEnginePath(save_folder, kAccessFile);
  const adv::FileReadResult read = adv::ReadWholeFile(path, kMaxAccessFileSize, bytes);
  // A missing or empty file is a normal start: the list stays unchanged and nothing is logged.
  if (read == adv::FileReadResult::kMissing || (read == adv::FileReadResult::kOk && bytes.empty()))
    return;
  if (read != adv::FileReadResult::kOk || !AdvAccessParse(list, bytes.data(), bytes.size()))
    KuvErrorLogPrintf("access.dat refused: bad size (%zu bytes)", bytes.size());
}

int AdvAccessSave(const AdvEntryFileList* list, const std::string& save_folder) {
  if (!list) return 0;
  const std::vector<uint8_t> bytes = AdvAccessSerialize(*list);
  const std::string path = adv::JoinEnginePath(save_folder, kAccessFile);
  if (!adv::WriteFileAtomic(path, bytes.data(), bytes.size())) {
    KuvErrorLogPrintf("access.dat write failed");
    return 0;
  }
  return 1;
}
