/*
 * Loads a slot or history file whole into a byte vector, from which separate readers take a user
 * word, the thumbnail or the save text. Each reader checks its offsets against the vector's size,
 * so the empty vector left by a failed load yields nothing. Delete, copy and lock start from a
 * slot number instead; the first two also keep the newest-slot word in step with the files. The
 * rest reads a file's last-write time and formats it as text.
 */
#include "save/slot_file.h"

#include <cstring>

#include "core/sjis_text.h"
#include "core/task_data.h"
#include "os/file.h"
#include "platform/log.h"
#include "save/save_buffer.h"
#include "save/save_files.h"
#include "save/save_folder.h"
#include "save/snapshot_pieces.h"
#include "script/variables.h"

// Copy and lock both write through this pointer, so swapping it affects both.
AdvFileWriter AdvSaveWriteFile = adv::os::write_file_atomic;
AdvFileMover AdvSaveMoveFile = adv::os::move_file;

namespace {

// Gives 0 when the four bytes are not all inside the file, so a caller that must tell that from a
// stored 0 checks the size first. The memcpy allows any alignment.
uint32_t WordAt(const std::vector<uint8_t>& file, size_t offset) {
  uint32_t v = 0;
  if (offset + 4 <= file.size()) std::memcpy(&v, file.data() + offset, 4);
  return v;
}

bool Exists(const std::string& path) { return adv::os::path_exists(path.c_str()); }

}  // namespace

AdvPeek AdvSlotFileLoad(const std::string& path, std::vector<uint8_t>* bytes) {
  bytes->clear();
  if (!Exists(path)) return ADV_PEEK_MISSING;
  const int fd = adv::os::open_read(path.c_str());
  if (fd < 0) return ADV_PEEK_UNOPENABLE;
  const int64_t size = adv::os::file_size(fd);
  // A file larger than a snapshot is refused, not cut short. A size of 0 passes this test, so
  // callers must check the length for themselves.
  bool ok = size >= 0 && size <= ADV_SNAPSHOT_SIZE;
  if (ok) {
    bytes->resize(size_t(size));
    // A short read counts as a failure, and the partial bytes are dropped below so that nobody
    // parses them.
    ok = adv::os::read_file(fd, bytes->data(), bytes->size()) == size;
  }
  adv::os::close_file(fd);
  if (!ok) bytes->clear();
  return ok ? ADV_PEEK_OK : ADV_PEEK_UNOPENABLE;
}

void AdvPeekLog(AdvPeek peek, int32_t slot, bool both) {
  if (peek == ADV_PEEK_MISSING) KuvDebugPrintf(KUV_LOG_TRACE, 0, "No SaveData. Therefore disregards");
  if (peek == ADV_PEEK_UNOPENABLE || (peek == ADV_PEEK_MISSING && both))
    KuvDebugPrintf(KUV_LOG_TRACE, 0, "open error SaveFileNo(%d)", slot);
}

bool AdvSlotFileTime(const std::string& path, adv::os::LocalTime* time) {
  const int fd = adv::os::open_read(path.c_str());
  if (fd < 0) return false;
  adv::os::FileTimes times;
  const bool ok = adv::os::get_file_times(fd, &times);
  adv::os::close_file(fd);
  // The output is written only on success; callers must not use it after a false return.
  if (ok) *time = adv::os::local_time_of(times.last_write);
  return ok;
}

bool AdvSlotUserWord(const std::vector<uint8_t>& file, int32_t index, int32_t* word) {
  if (index < 0 || index >= ADV_USER_MEMORY_SIZE || file.size() < ADV_SNAPSHOT_HEADER_SIZE) return false;
  // User memory follows the header and the thumbnail, whose byte count is stored in the header.
  // After a 160 x 120 thumbnail of 76800 bytes, word 3 lies 76812 bytes past the header. The sum
  // is 64-bit, so a huge stored count cannot wrap to a small offset.
  const uint64_t offset = ADV_SNAPSHOT_HEADER_SIZE + uint64_t(WordAt(file, ADV_SNAPSHOT_BYTES_OFFSET)) + 4u * index;
  if (offset + 4 > file.size()) return false;
  *word = static_cast<int32_t>(WordAt(file, size_t(offset)));
  return true;
}

bool AdvSlotThumbnail(const std::vector<uint8_t>& file, AdvStoredThumbnail* t) {
  if (file.size() < ADV_SNAPSHOT_HEADER_SIZE) return false;
  const int32_t w = int32_t(WordAt(file, ADV_SNAPSHOT_WIDTH_OFFSET));
  const int32_t h = int32_t(WordAt(file, ADV_SNAPSHOT_WIDTH_OFFSET + 4));
  const uint32_t n = WordAt(file, ADV_SNAPSHOT_BYTES_OFFSET);
  // The stored byte count must agree with the size: 160 x 120 needs exactly 76800. This also makes
  // n a multiple of 4 for the resize below.
  if (w <= 0 || h <= 0 || int64_t(w) * h * 4 != int64_t(n)) return false;
  if (uint64_t(ADV_SNAPSHOT_HEADER_SIZE) + n > file.size()) return false;
  t->width = w;
  t->height = h;
  t->copy.resize(n / 4);
  std::memcpy(t->copy.data(), file.data() + ADV_SNAPSHOT_HEADER_SIZE, n);
  // Points into this object's own copy, so the file bytes may be freed. A copied struct would
  // still point into the original's vector.
  t->pixels = t->copy.data();
  return true;
}

std::string AdvSlotSaveText(const std::vector<uint8_t>& file) {
  // Also keeps the subtraction below from going under zero.
  if (file.size() <= ADV_SNAPSHOT_TEXT_OFFSET) return "";
  const char* text = reinterpret_cast<const char*>(file.data() + ADV_SNAPSHOT_TEXT_OFFSET);
  // The text may lack a terminator, so the scan stops at the field's last byte but one or at the
  // end of the file. A file ending 10 bytes into the text gives at most 10 characters.
  const size_t room = std::min<size_t>(ADV_SAVE_TEXT_SIZE - 1, file.size() - ADV_SNAPSHOT_TEXT_OFFSET);
  return std::string(text, strnlen(text, room));
}

// Returns a reference so that callers can assign through it. Without task data they share one
// static word that starts at -1.
int32_t& AdvNewestSlot() {
  static int32_t fallback = -1;
  AdvTaskData* data = AdvTaskDataGet();
  return data ? data->system.lNewestSaveSlot : fallback;
}

int AdvSlotDelete(int32_t slot) {
  const std::string path = AdvSlotPath(slot);
  const bool ok = adv::os::delete_file(path.c_str());
  // Only a deletion that succeeded clears the mark; -1 then stands for no newest slot.
  if (ok && AdvNewestSlot() == slot) AdvNewestSlot() = -1;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "delete_file %s", path.c_str());
  return ok ? 1 : 0;
}

int AdvSlotCopy(int32_t to, int32_t from) {
  const std::string pt = AdvSlotPath(to), pf = AdvSlotPath(from);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "copy_file %s, %s", pt.c_str(), pf.c_str());
  std::string bytes;
  // The source is read completely before the destination is written, so an unreadable source
  // leaves the destination untouched.
  if (!adv::os::read_whole_file(pf.c_str(), &bytes)) return 0;
  if (!AdvSaveWriteFile(pt.c_str(), bytes.data(), bytes.size())) return 0;
  // The mark follows the copy: if slot 3 was newest and is copied to slot 7, slot 7 becomes
  // newest. Otherwise it does not move.
  if (AdvNewestSlot() == from) AdvNewestSlot() = to;
  return 1;
}

// The file is changed in place: only the save folder's own regular file, never a link's target.
int AdvSlotLock(int32_t slot, int32_t value) {
  const std::string path = AdvSlotPath(slot);
  std::string file;
  adv::os::FileTimes times;
  // The times are fetched along with the bytes, before the write changes them. The comma
  // expression puts the lock value into the first four bytes before the buffer is handed to the
  // writer.
  if (!adv::os::read_own_file_timed(path.c_str(), &file, &times) || file.size() < 4 ||
      !AdvSaveWriteFile(path.c_str(), (std::memcpy(file.data(), &value, 4), file.data()), file.size())) {
    KuvDebugPrintf(KUV_LOG_TRACE, 0, "save_lock not open SaveFileNo(%d)", slot);
    return 0;
  }
  // Save times shown to the player come from the last-write time, so locking must not make a save
  // look newer.
  adv::os::set_own_file_times(path.c_str(), times);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "save_lock %d, %d", slot, value);
  return 1;
}

// For 9:05:07, style 0 gives 09:05:07 and style 2 gives 09:05; styles 1 and 3 put Japanese unit
// characters in place of the colons. Any other style leaves the zeroed buffer empty.
std::string AdvSaveTimeText(const adv::os::LocalTime& t, int32_t style) {
  static const AdvSjisText kHms(u8"%02d時%02d分%02d秒"), kHm(u8"%02d時%02d分");
  char out[64] = {};
  switch (style) {
    case 0: std::snprintf(out, sizeof out, "%02d:%02d:%02d", t.hour, t.minute, t.second); break;
    case 1: std::snprintf(out, sizeof out, kHms.c_str(), t.hour, t.minute, t.second); break;
    case 2: std::snprintf(out, sizeof out, "%02d:%02d", t.hour, t.minute); break;
    case 3: std::snprintf(out, sizeof out, kHm.c_str(), t.hour, t.minute); break;
    default: break;
  }
  return out;
}

std::string AdvSaveDateText(const adv::os::LocalTime& t, int32_t style) {
  static const AdvSjisText kDays[7] = {AdvSjisText(u8"日"), AdvSjisText(u8"月"), AdvSjisText(u8"火"),
                                       AdvSjisText(u8"水"), AdvSjisText(u8"木"), AdvSjisText(u8"金"),
                                       AdvSjisText(u8"土")};
  char out[64] = {};
  // The 2 is a minimum width, so a four-digit year is printed in full.
  if (style == 0) std::snprintf(out, sizeof out, "%02d/%02d/%02d", t.year, t.month, t.day);
  // Adds the weekday in brackets, with 0 for Sunday. The double modulo keeps the index within 0 to
  // 6 even for a negative number: -1 gives 6.
  if (style == 1)
    std::snprintf(out, sizeof out, "%02d/%02d/%02d (%s)", t.year, t.month, t.day,
                  kDays[(t.day_of_week % 7 + 7) % 7].c_str());
  return out;
}

