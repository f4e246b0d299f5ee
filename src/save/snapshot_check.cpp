// The first pass of reading a snapshot: walks the layout from the header through the backlog
// and checks every count, length and index against the bytes and the tables, applying nothing.
#include <cstring>

#include "core/context.h"
#include "graphics/effect_state.h"
#include "graphics/raster.h"
#include "save/save_buffer.h"
#include "save/snapshot_check.h"
#include "save/snapshot_pieces.h"

namespace {

// Sizes of the runs skipped whole. For a layer they add up to 1320 bytes after its file number,
// for a button entry to 548.
enum : uint32_t {
  kLayerFixed = 368 + 148 + 132 + 4 + 4 + 4 + 16 + 4 + 640,  // after the file number
  kLayerTextWords = 32,
  kLayerTextMax = 260,
  kButtonEntryFixed = 32 + 368 + 148,
  kNameBit = 0x10000000u,
};

// Each step starts where the one before it stopped, so the calls must keep the writer's order. A
// step returns false on failure and the && chains stop there, which leaves the reader's position
// near the fault for the report.
class Walk {
 public:
  Walk(AdvContext* c, const uint8_t* data, size_t size) : c_(c), in_(data, size), data_(data) {}

  bool Fail(const char* why) {
    // The first reason stays: an outer step that fails because an inner one did cannot replace the
    // more exact text.
    if (!why_) why_ = why;
    return false;
  }
  const char* why() const { return why_ ? why_ : "short"; }
  adv::ByteReader& in() { return in_; }

  bool Skip(size_t n) { return in_.skip(n) || Fail("short"); }
  // N bytes that hold a NUL somewhere.
  bool Text(size_t n, const char* what) {
    if (!in_.has(n)) return Fail("short");
    // Searched before the skip, so a field without a NUL is reported at its start.
    if (!std::memchr(data_ + in_.position(), 0, n)) return Fail(what);
    return in_.skip(n);
  }
  // Both bounds are allowed, so a full stack passes; the word is read as signed, so a low bound of
  // 0 refuses negative depths.
  bool WordIn(int64_t low, int64_t high, const char* what) {
    if (!in_.has(4)) return Fail("short");
    const int32_t v = in_.i32();
    return (v >= low && v <= high) || Fail(what);
  }
  bool FileNumber(uint32_t n) {
    if (n & kNameBit) return true;  // the name itself follows in the block
    // The end of record n must lie inside the table; 64-bit arithmetic keeps a huge n from
    // wrapping to a small offset.
    const uint64_t end = ADV_TABLE_HEADER_SIZE + (uint64_t(n) + 1) * ADV_FILE_RECORD_SIZE;
    return end <= c_->tables.fileListSize || Fail("file number outside File.dat");
  }

  bool Header(int32_t capacity) {
    if (!in_.has(ADV_SNAPSHOT_HEADER_SIZE)) return Fail("short");
    in_.skip(ADV_SNAPSHOT_WIDTH_OFFSET);
    const int32_t w = in_.i32(), h = in_.i32(), n = in_.i32();
    in_.skip(4);
    // w and h are below 2^31, so w x h x 4 fits 64 unsigned bits.
    if (w < 0 || h < 0 || n < 0 || uint64_t(w) * uint64_t(h) * 4 != uint64_t(n)) return Fail("thumbnail size");
    // A 160 x 90 thumbnail must state 57600 bytes, and passes only if the capacity is at least
    // that.
    if (n > capacity) return Fail("thumbnail larger than its buffer");
    return Skip(size_t(n));
  }

  // The player name fills up to all its 32 bytes (a full name has no NUL; its length ends it).
  bool ScriptState() {
    return Skip(4096) && WordIn(0, ADV_MEMORY_STACK_DEPTH, "memory-stack depth") && Skip(32768) &&
           Skip(4) && Strings() && Skip(4 + 4 + 8 + 8) &&
           WordIn(0, ADV_VALUE_STACK_SIZE, "value-stack depth") && Skip(256) && Skip(8 + 2048) &&
           Skip(ADV_PLAYER_NAME_SIZE) && WordIn(0, ADV_PLAYER_NAME_SIZE, "name length") && Skip(4);
  }

  bool Strings() {
    for (int i = 0; i < ADV_STRING_VARIABLE_COUNT; ++i)
      if (!Text(ADV_STRING_VARIABLE_SIZE, "string variable")) return false;
    return true;
  }

  bool Buttons() {
    for (int g = 0; g < 4; ++g) {
      if (!in_.has(4)) return Fail("short");
      // An unused group is its zero word alone.
      if (in_.u32() == 0) continue;
      if (!Skip(4 + 4 + 24)) return false;
      for (int n = 0; n < 128; ++n) {
        if (!in_.has(4)) return Fail("short");
        const uint32_t file = in_.u32();
        if (file == 0) continue;
        // With its file word an entry takes 552 bytes, or 584 when a name follows.
        if (!Skip(kButtonEntryFixed + ((file & kNameBit) ? 32 : 0))) return false;
      }
    }
    return true;
  }

  bool Thread() {
    if (!in_.has(ADV_THREAD_PIECE_SIZE)) return Fail("short");
    in_.skip(12);
    const uint32_t entry = in_.u32();
    in_.skip(4);
    // Entry 0 means no label. Others count from labelBase, and the sum is made in 64 bits so that
    // it cannot wrap below codeSize.
    return entry == 0 || uint64_t(entry) + c_->vm.labelBase < c_->vm.codeSize || Fail("thread label");
  }

  bool Layers() {
    if (!Skip(128)) return false;
    for (int layer = 0; layer < 64; ++layer) {
      if (!in_.has(4)) return Fail("short");
      const uint32_t file = in_.u32();
      if (file == 0) continue;
      if (!FileNumber(file) || !Skip(kLayerFixed) || !LayerTexts()) return false;
      // The name comes after the texts, so it can be skipped only once their varying lengths are
      // walked.
      if ((file & kNameBit) && !Skip(32)) return false;
    }
    return true;
  }

  bool LayerTexts() {
    if (!in_.has(4)) return Fail("short");
    const uint32_t count = in_.u32();
    // A text takes at least 36 bytes, its fixed words and its length, so 72 bytes left allow a
    // count of 2 at most. This bounds the loop before it starts.
    if (count > in_.remaining() / (kLayerTextWords + 4)) return Fail("layer text count");
    for (uint32_t i = 0; i < count; ++i) {
      if (!Skip(kLayerTextWords) || !in_.has(4)) return Fail("short");
      const uint32_t length = in_.u32();
      if (length > kLayerTextMax) return Fail("layer text length");
      if (!Skip(length)) return false;
    }
    return true;
  }

  bool Backlog() {
    if (!WordIn(0, ADV_HISTORY_ENTRIES, "backlog count")) return false;
    // All entries are stored whatever the count says, so the unused ones are walked too.
    for (int i = 0; i < ADV_HISTORY_ENTRIES; ++i)
      if (!Text(64, "backlog name") || !Text(384, "backlog text") || !Text(32, "backlog voice") || !Skip(12))
        return false;
    return true;
  }

 private:
  AdvContext* c_;
  adv::ByteReader in_;
  const uint8_t* data_;
  const char* why_ = nullptr;
};

}  // namespace

// The effect checks move the same reader, so the later pieces start where those blocks end. On
// success the position after the backlog becomes windowOffset, which the reader compares with the
// place it reaches itself.
AdvSnapshotCheckResult AdvSnapshotCheckFront(AdvContext* c, const uint8_t* data, size_t size) {
  Walk walk(c, data, size);
  adv::ByteReader& in = walk.in();
  const bool ok = walk.Header(c->saveBuffer.lThumbCapacity) && walk.ScriptState() && walk.Buttons() &&
                  walk.Skip(ADV_CHOICE_PIECE_SIZE) && walk.Thread() && walk.Layers() &&
                  (AdvEffectBlockCheck(c, in) || walk.Fail("screen-effect block")) &&
                  (AdvFxBlockCheck(in) || walk.Fail("raster-effect block")) &&
                  walk.Skip(ADV_BGM_PIECE_SIZE + ADV_SE_PIECE_SIZE + ADV_VOICE_PIECE_SIZE) && walk.Backlog();
  return {ok, ok ? in.position() : 0, ok ? "" : walk.why(), in.position()};
}

int AdvSnapshotCheck(AdvContext* c, const uint8_t* data, size_t size) {
  return AdvSnapshotCheckFront(c, data, size).ok ? 1 : 0;
}
