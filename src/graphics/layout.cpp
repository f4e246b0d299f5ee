/*
 * Reads graphic.dat into one process-wide table and uses its records to set up sprites. The load
 * unscrambles the data if needed, checks the index and only then installs both, so lookups can
 * step through the records without further range checks. AdvLayoutFind picks the index slot from
 * the first byte of the name and compares 32-byte keys within it. AdvImageApplyLayout then carries
 * over to the image's sprite the parts of a record that both its flags and the caller's mask
 * allow. Until a load has succeeded, every lookup misses.
 */
#include "graphics/layout.h"

#include <unistd.h>

#include <cstring>
#include <vector>

#include "graphics/anim.h"
#include "graphics/image.h"
#include "platform/file.h"
#include "platform/log.h"
#include "platform/sprite.h"
#include "script/scramble.h"
#include "util/bytes.h"

namespace {

struct IndexEntry {
  uint16_t count;
  uint32_t offset;  // from the first record byte
};

struct LayoutTable {
  std::vector<uint8_t> file;
  IndexEntry index[ADV_LAYOUT_INDEX_ENTRIES] = {};
  bool loaded = false;
};

LayoutTable& Table() {
  static LayoutTable table;
  return table;
}

// Reads the index and checks that every entry's records lie inside the file.
bool ReadIndex(const std::vector<uint8_t>& file, IndexEntry* index) {
  if (file.size() < ADV_LAYOUT_RECORDS_AT) return false;
  adv::ByteReader in(file.data() + 16, ADV_LAYOUT_RECORDS_AT - 16);
  const uint64_t records = file.size() - ADV_LAYOUT_RECORDS_AT;
  for (int i = 0; i < ADV_LAYOUT_INDEX_ENTRIES; ++i) {
    index[i].count = in.u16();
    in.u16();
    index[i].offset = in.u32();
    // The 64-bit sum cannot wrap, so a huge offset fails the test. With 132-byte records, offset
    // 264 and count 3 end at 660. An empty slot's offset is not checked, as no lookup reads
    // through it.
    const uint64_t end = uint64_t{index[i].offset} + uint64_t{index[i].count} * ADV_LAYOUT_RECORD_BYTES;
    if (index[i].count && end > records) return false;
  }
  return in.ok();
}

bool ReadFile(const char* name, std::vector<uint8_t>* out) {
  uint32_t info[3] = {};
  int fd = KuvFileCreate(name, info);
  if (fd < 0) return false;
  out->resize(info[2]);
  size_t done = 0;
  // A read may return less than asked, so it repeats; on an error or early end the buffer shrinks
  // to what arrived, and ReadIndex judges the result.
  while (done < out->size()) {
    ssize_t n = ::read(fd, out->data() + done, out->size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  out->resize(done);
  return true;
}

}  // namespace

int AdvLayoutLoadBytes(const uint8_t* data, size_t size) {
  LayoutTable& t = Table();
  // The old table goes first, so damaged data leaves no layouts at all. The input must not point
  // into that table.
  AdvLayoutFree();
  std::vector<uint8_t> file(data, data + size);
  // A leading '$' marks scrambled data; the first 16 bytes are left as they are.
  if (!file.empty() && file[0] == '$' && file.size() > 16) AdvDataUnscramble(file.data() + 16, file.size() - 16);
  IndexEntry index[ADV_LAYOUT_INDEX_ENTRIES];
  if (!ReadIndex(file, index)) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "graphic.dat: damaged index, no layouts used");
    return 0;
  }
  t.file = std::move(file);
  std::memcpy(t.index, index, sizeof index);
  t.loaded = true;
  return 1;
}

int AdvLayoutLoad(AdvContext*) {
  AdvLayoutFree();
  std::vector<uint8_t> file;
  if (!ReadFile("graphic.dat", &file)) return 0;
  return AdvLayoutLoadBytes(file.data(), file.size());
}

void AdvLayoutFree(AdvContext*) {
  LayoutTable& t = Table();
  t.file.clear();
  t.file.shrink_to_fit();
  std::memset(t.index, 0, sizeof t.index);
  t.loaded = false;
}

void AdvLayoutRecordRead(const uint8_t* b, AdvLayoutRecord* r) {
  adv::ByteReader in(b, ADV_LAYOUT_RECORD_BYTES);
  in.bytes(r->szKey, 32);
  r->dwFlags = in.u32();
  in.bytes(r->szFile, 32);
  in.bytes(r->szAnime, 32);
  r->lPriorityClass = in.i32();
  r->lRenderMode = in.i32();
  r->lX = in.i32();
  r->lY = in.i32();
  r->lScale = in.i32();
  r->dwColour = in.u32();
  r->lCenterX = in.i32();
  r->lCenterY = in.i32();
}

// Field order and widths must match AdvLayoutRecordRead.
void AdvLayoutRecordWrite(const AdvLayoutRecord& r, uint8_t* b) {
  adv::ByteWriter out(ADV_LAYOUT_RECORD_BYTES);
  out.bytes(r.szKey, 32);
  out.u32(r.dwFlags);
  out.bytes(r.szFile, 32);
  out.bytes(r.szAnime, 32);
  out.i32(r.lPriorityClass);
  out.i32(r.lRenderMode);
  out.i32(r.lX);
  out.i32(r.lY);
  out.i32(r.lScale);
  out.u32(r.dwColour);
  out.i32(r.lCenterX);
  out.i32(r.lCenterY);
  std::memcpy(b, out.data(), ADV_LAYOUT_RECORD_BYTES);
}

int AdvLayoutFind(const char* name, AdvLayoutRecord* out) {
  // A miss leaves an all-zero record, which AdvImageApplyLayout ignores because its flags are 0.
  std::memset(out, 0, sizeof *out);
  const LayoutTable& t = Table();
  if (!t.loaded || !name) return 0;
  // The name as 32 bytes: what follows its NUL is compared as zero.
  char key[32] = {};
  std::memcpy(key, name, strnlen(name, 32));
  const uint8_t first = static_cast<uint8_t>(key[0]);
  if (first >= ADV_LAYOUT_INDEX_ENTRIES) return 0;
  const IndexEntry& e = t.index[first];
  const uint8_t* records = t.file.data() + ADV_LAYOUT_RECORDS_AT + e.offset;
  // With duplicate keys the first record wins.
  for (uint32_t i = 0; i < e.count; ++i) {
    const uint8_t* r = records + i * ADV_LAYOUT_RECORD_BYTES;
    if (std::memcmp(r, key, 32) == 0) {
      AdvLayoutRecordRead(r, out);
      return 1;
    }
  }
  return 0;
}

void AdvImageApplyLayout(AdvImage* image, const AdvLayoutRecord& r, uint32_t mask) {
  if (!image || r.dwFlags == 0) return;
  // The whole record is kept even where the mask holds parts back.
  image->layout = r;
  const uint32_t m = mask & r.dwFlags;
  const uint32_t s = image->hSprite;
  // The record's render modes are one lower than the platform's: 0 sets 1.
  if (m & ADV_LAYOUT_RENDER_MODE) KuvSpriteSetRenderMode(s, r.lRenderMode + 1);
  if (m & ADV_LAYOUT_ANIME) {
    char name[33] = {};
    std::memcpy(name, r.szAnime, 32);
    AdvAnimLoad(name, image);
  }
  if (m & ADV_LAYOUT_COLOUR) KuvSpriteSetColor(s, r.dwColour);
  if (m & ADV_LAYOUT_SCALE) {
    // lScale is a percentage: 150 gives 1.5.
    const float scale = static_cast<float>(r.lScale) / 100.0f;
    KuvSpriteSetScale(s, scale, scale);
  }
  if (m & ADV_LAYOUT_POSITION) KuvSpriteMovePos(s, static_cast<float>(r.lX), static_cast<float>(r.lY), 0.0f);
  if (m & ADV_LAYOUT_CENTER) KuvSpriteSetCenterOffset(s, r.lCenterX, r.lCenterY);
}
