/*
 * Moves the snapshot between the save buffer, the files of the save folder and the packed previous
 * copy in memory. Writing and packing both ask HeldLength whether there is a usable snapshot;
 * reading and unpacking fill the same buffer and set lSnapshotRead to its length. Nothing is
 * applied to the engine here: the load commands call AdvSnapshotRead afterwards. History files are
 * ordinary snapshot files named by a growing id.
 */
#include "save/save_files.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/context.h"
#include "core/identity.h"
#include "core/sjis_text.h"
#include "os/file.h"
#include "os/message_box.h"
#include "platform/log.h"
#include "save/save_buffer.h"
#include "save/save_folder.h"
#include "save/slot_file.h"
#include "save/snapshot_pieces.h"

// Three digits are the least, not the most: 7 gives save007.dat, 1000 gives save1000.dat and -1
// gives save-01.dat.
std::string AdvSlotFormatPath(int32_t slot) {
  char name[32];
  std::snprintf(name, sizeof name, "save%03d.dat", slot);
  return std::string(AdvSaveFolderPath) + "/" + name;
}

std::string AdvSlotPath(int32_t slot) {
  return slot == -1 ? std::string(AdvSaveFolderPath) + "/continue.dat" : AdvSlotFormatPath(slot);
}

// Eight lower-case hexadecimal digits: id 26 gives hist0000001a.dat. AdvSaveFolderIsSavedData
// expects exactly this form.
std::string AdvHistoryPath(uint32_t id) {
  char name[32];
  std::snprintf(name, sizeof name, "hist%08x.dat", id);
  return std::string(AdvSaveFolderPath) + "/" + name;
}

namespace {

// The snapshot the buffer holds, or 0 bytes when it holds none.
size_t HeldLength(const AdvSaveBuffer& s) {
  // The length must cover at least the header, because RefreshHeader writes into it without
  // further checks.
  if (!s.lpSnapshot || s.bIncomplete || s.lSnapshotRead < ADV_SNAPSHOT_HEADER_SIZE) return 0;
  return static_cast<size_t>(s.lSnapshotRead);
}

// The thumbnail and the save text of now go into the header before the file is written.
void RefreshHeader(AdvSaveBuffer& s) {
  int32_t stored = 0;
  // This is the thumbnail's byte count from when the snapshot was written. If the size was changed
  // since, the counts differ and the stored picture stays; copying another length would run into
  // the data behind it. For 128 x 72 the pixels fill bytes 4132 to 40995.
  std::memcpy(&stored, s.lpSnapshot + ADV_SNAPSHOT_BYTES_OFFSET, 4);
  if (s.lpThumbPixels && stored == s.lThumbBytes && stored > 0 &&
      size_t(ADV_SNAPSHOT_HEADER_SIZE) + size_t(stored) <= size_t(s.lSnapshotRead))
    std::memcpy(s.lpSnapshot + ADV_SNAPSHOT_HEADER_SIZE, s.lpThumbPixels, size_t(stored));
  std::memcpy(s.lpSnapshot + ADV_SNAPSHOT_TEXT_OFFSET, s.szSaveText, ADV_SAVE_TEXT_SIZE);
}

void WarnSaveFailed() {
  static const AdvSjisText kText(u8"セーブに失敗しました。\n保存先の容量が不足していないか確認してください。");
  adv::os::message_box(kText.c_str(), AdvProductName, adv::os::MB_TOPMOST | adv::os::MB_ICONWARNING);
}

}  // namespace

int AdvSaveFileWrite(AdvContext* c, const char* path) {
  AdvSaveBuffer& s = c->saveBuffer;
  const size_t length = HeldLength(s);
  if (length == 0) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "save error [%s]", path);
    return 0;
  }
  // Changes the held snapshot in place, so the new picture and text stay in it even when the write
  // fails.
  RefreshHeader(s);
  if (!AdvSaveWriteFile(path, s.lpSnapshot, length)) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "save error [%s]", path);
    // The message box is for a failed write only; having no snapshot is just logged.
    WarnSaveFailed();
    return 0;
  }
  return 1;
}

int AdvSaveFileRead(AdvContext* c, const char* path) {
  AdvSaveBuffer& s = c->saveBuffer;
  const int fd = adv::os::open_read(path);
  if (fd < 0) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "load error [%s]", path);
    return 0;
  }
  const int64_t size = adv::os::file_size(fd);
  // The bounds are checked before any memory is asked for, so a file of the wrong size is never
  // read.
  bool ok = size >= ADV_SNAPSHOT_HEADER_SIZE && size <= ADV_SNAPSHOT_SIZE && s.lpSnapshot;
  // Read aside first, so that a failed read leaves the held snapshot as it was.
  std::vector<uint8_t> bytes(ok ? size_t(size) : 0);
  // A short read counts as a failure too.
  if (ok) ok = adv::os::read_file(fd, bytes.data(), bytes.size()) == size;
  adv::os::close_file(fd);
  if (!ok) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "load error [%s]", path);
    return 0;
  }
  // bValid is not set here; a load gets its valid save point from AfterRestore.
  std::memcpy(s.lpSnapshot, bytes.data(), bytes.size());
  s.lSnapshotRead = static_cast<int32_t>(size);
  s.lSnapshotPosition = 0;
  s.bIncomplete = 0;
  return 1;
}

void AdvHistorySave(AdvContext* c) {
  if (!c->backlogOptions.bJumpButtons) return;
  // Ids only grow; one whose file exists (the counter was lost in a crash) is passed over.
  uint32_t id = static_cast<uint32_t>(c->systemMemory[511]) + 1;
  for (int tries = 0; tries < 0x10000 && adv::os::path_exists(AdvHistoryPath(id).c_str()); ++tries) ++id;
  // The counter moves on before the write, so a failed write leaves an id without a file, which
  // history_load answers with 0.
  c->systemMemory[511] = static_cast<int32_t>(id);
  c->systemMemory[509] = static_cast<int32_t>(id);
  c->savePosition[0] = id;
  const std::string path = AdvHistoryPath(id);
  AdvSaveFileWrite(c, path.c_str());
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "history_save %s", path.c_str());
}

// Packs 32-bit words. A flag byte leads each group of up to eight items, lowest bit first; an item
// is a word, followed by a repeat count when its bit is set. The words A A A B become flag 01, A,
// count 2, B: 10 bytes instead of 16.
size_t AdvRlePackBytes(const uint8_t* in, size_t length, uint8_t* out, size_t capacity) {
  const size_t words = (length + 3) / 4;
  auto word_at = [&](size_t i) {
    uint32_t w = 0;
    // The last word may be partial and is filled up with zeros, so 4133 bytes pack as 1034 words
    // and unpack to 4136.
    std::memcpy(&w, in + 4 * i, std::min<size_t>(4, length - 4 * i));
    return w;
  };
  if (capacity < 1) return 0;
  size_t o = 0, flag = 0;
  out[o++] = 0;
  unsigned bit = 1;
  for (size_t i = 0; i < words;) {
    // A new flag byte is made only when another item follows; the unpacker refuses data that ends
    // with one.
    if (bit == 0x100) {
      if (o + 1 > capacity) return 0;
      flag = o;
      out[o++] = 0;
      bit = 1;
    }
    const uint32_t w = word_at(i++);
    if (o + 4 > capacity) return 0;
    std::memcpy(out + o, &w, 4);
    o += 4;
    if (i >= words) break;
    // The count has one byte, so an item covers at most 256 words: 300 equal words become one item
    // of 256 and one of 44.
    unsigned count = 0;
    while (i < words && count < 255 && word_at(i) == w) ++count, ++i;
    if (count) {
      if (o + 1 > capacity) return 0;
      out[flag] = static_cast<uint8_t>(out[flag] | bit);
      out[o++] = static_cast<uint8_t>(count);
    }
    bit <<= 1;
  }
  return o;
}

size_t AdvRleUnpackBytes(const uint8_t* in, size_t packed, uint8_t* out, size_t capacity) {
  if (packed < 1) return SIZE_MAX;
  uint8_t flag = in[0];
  unsigned bit = 1;
  size_t p = 1, o = 0;
  while (p < packed) {
    if (bit == 0x100) {
      flag = in[p++];
      bit = 1;
      if (p >= packed) return SIZE_MAX;  // a flag byte always has an item after it
    }
    if (p + 4 > packed) return SIZE_MAX;
    // 256 marks a count byte that is missing because the data ends; no real count reaches it.
    const size_t repeat = (flag & bit) ? (p + 4 < packed ? in[p + 4] : 256) : 0;
    if (repeat > 255) return SIZE_MAX;
    // Checked for the whole run before anything of it is written.
    if (o + 4 * (1 + repeat) > capacity) return SIZE_MAX;
    for (size_t k = 0; k <= repeat; ++k, o += 4) std::memcpy(out + o, in + p, 4);
    p += 4 + ((flag & bit) ? 1 : 0);
    bit <<= 1;
  }
  return o;
}

int AdvRlePack(AdvContext* c) {
  AdvSaveBuffer& s = c->saveBuffer;
  const size_t length = HeldLength(s);
  // Cleared first, so that a failure below leaves no previous data rather than a length for
  // overwritten bytes.
  s.lPreviousLength = 0;
  if (length == 0 || !s.lpPrevious) return 0;
  // Data without repeats grows, 33 bytes for each 32, so a nearly full snapshot can fail to fit.
  const size_t packed = AdvRlePackBytes(s.lpSnapshot, length, s.lpPrevious, ADV_SNAPSHOT_SIZE);
  if (packed == 0) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "save_point 1000 : the snapshot does not fit packed; no previous data kept");
    return 0;
  }
  s.lPreviousLength = static_cast<int32_t>(length);
  s.lPreviousPacked = static_cast<int32_t>(packed);
  return 1;
}

int AdvRleUnpack(AdvContext* c) {
  AdvSaveBuffer& s = c->saveBuffer;
  if (s.lPreviousLength <= 0 || !s.lpPrevious || !s.lpSnapshot) return 0;
  const size_t out = AdvRleUnpackBytes(s.lpPrevious, size_t(s.lPreviousPacked), s.lpSnapshot, ADV_SNAPSHOT_SIZE);
  s.lSnapshotPosition = 0;
  // Up to 3 bytes more than the length are normal, from the filled-up last word; fewer mean
  // damage. Unpacking writes straight over the held snapshot, so a failure has to mark the buffer
  // as empty.
  if (out == SIZE_MAX || out < size_t(s.lPreviousLength)) {
    s.bIncomplete = 1;  // what was unpacked is no snapshot
    s.lSnapshotRead = 0;
    return 0;
  }
  s.bIncomplete = 0;
  s.lSnapshotRead = s.lPreviousLength;
  return 1;
}
