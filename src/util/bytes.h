// Little-endian byte records: every file record of the engine is written and read field by
// field through this pair, at the offsets its format gives.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "util/sjis.h"

namespace adv {

// Appends little-endian fields to a growing byte buffer. Snapshots are written through it at
// every save point, so a field costs a bounds check and a store.
class ByteWriter {
 public:
  ByteWriter() = default;
  explicit ByteWriter(size_t reserve) { bytes_.resize(reserve); }

  void u8(uint8_t v) { *grow(1) = v; }
  void u16(uint16_t v) {
    store(grow(2), v);
  }
  void u32(uint32_t v) { store(grow(4), v); }
  void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
  // N 32-bit words in a row.
  template <typename Word>
  void words(const Word* w, size_t n) {
    static_assert(sizeof(Word) == 4);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    bytes(w, n * 4);
#else
    for (size_t i = 0; i < n; ++i) u32(static_cast<uint32_t>(w[i]));
#endif
  }
  void f32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    u32(bits);
  }
  void bytes(const void* data, size_t size) {
    if (size) std::memcpy(grow(size), data, size);
  }
  void zeros(size_t size) {
    if (size) std::memset(grow(size), 0, size);
  }
  // A fixed-size text field: the text's bytes up to its NUL, padded with NUL to `size`.
  void text(const char* s, size_t size) {
    size_t n = s ? strnlen(s, size) : 0;
    bytes(s, n);
    zeros(size - n);
  }
  // Overwrites a u32 already written at `offset` (for counts known only later).
  void patch_u32(size_t offset, uint32_t v) {
    if (offset + 4 > size_) return;
    for (int i = 0; i < 4; ++i) bytes_[offset + i] = static_cast<uint8_t>(v >> (8 * i));
  }
  // Forgets everything written after the first `size` bytes (all of it: clear).
  void truncate(size_t size) {
    if (size < size_) size_ = size;
  }
  void clear() { size_ = 0; }

  size_t size() const { return size_; }
  const uint8_t* data() const { return bytes_.data(); }
  uint8_t* data() { return bytes_.data(); }
  // The bytes written, as a vector of exactly that size.
  const std::vector<uint8_t>& buffer() const {
    bytes_.resize(size_);
    return bytes_;
  }
  std::vector<uint8_t> take() {
    bytes_.resize(size_);
    size_ = 0;
    return std::move(bytes_);
  }

 private:
  // V's bytes, least significant first.
  template <typename T>
  static void store(uint8_t* p, T v) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy(p, &v, sizeof v);
#else
    for (size_t i = 0; i < sizeof v; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
#endif
  }
  // Room for n more bytes at the end; the storage doubles when it runs out.
  uint8_t* grow(size_t n) {
    if (bytes_.size() - size_ < n) {
      size_t room = bytes_.size() * 2;
      if (room < size_ + n) room = size_ + n;
      if (room < 64) room = 64;
      bytes_.resize(room);
    }
    uint8_t* p = bytes_.data() + size_;
    size_ += n;
    return p;
  }

  mutable std::vector<uint8_t> bytes_;  // storage; the first size_ bytes are the record
  size_t size_ = 0;
};

// Reads little-endian fields from a byte range. A read past the end yields 0 (or leaves the
// target of get() unchanged) and sets the failed flag; nothing is ever read outside the range.
class ByteReader {
 public:
  ByteReader(const void* data, size_t size)
      : data_(static_cast<const uint8_t*>(data)), size_(data ? size : 0) {}
  explicit ByteReader(const std::vector<uint8_t>& v) : ByteReader(v.data(), v.size()) {}

  bool ok() const { return !failed_; }
  bool failed() const { return failed_; }
  size_t position() const { return pos_; }
  size_t size() const { return size_; }
  size_t remaining() const { return size_ - pos_; }
  bool has(size_t n) const { return n <= remaining(); }

  uint8_t u8() {
    if (!take(1)) return 0;
    return data_[pos_++];
  }
  uint16_t u16() {
    if (!take(2)) return 0;
    uint16_t v = static_cast<uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
  }
  uint32_t u32() {
    if (!take(4)) return 0;
    uint32_t v = static_cast<uint32_t>(data_[pos_]) | (static_cast<uint32_t>(data_[pos_ + 1]) << 8) |
                 (static_cast<uint32_t>(data_[pos_ + 2]) << 16) |
                 (static_cast<uint32_t>(data_[pos_ + 3]) << 24);
    pos_ += 4;
    return v;
  }
  int32_t i32() { return static_cast<int32_t>(u32()); }
  float f32() {
    uint32_t bits = u32();
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }
  // Reads into `out` only when the whole field is there; returns whether it was.
  bool get(uint32_t& out) {
    if (!has(4)) return fail();
    out = u32();
    return true;
  }
  bool get(int32_t& out) {
    if (!has(4)) return fail();
    out = i32();
    return true;
  }
  // Copies `size` bytes; on a short range nothing is copied.
  bool bytes(void* out, size_t size) {
    if (!take(size)) return false;
    std::memcpy(out, data_ + pos_, size);
    pos_ += size;
    return true;
  }
  // A fixed-size text field into a buffer of `capacity` bytes, always NUL-terminated: a field
  // that fills all its bytes without NUL is cut by one byte.
  bool text(char* out, size_t size, size_t capacity) {
    if (capacity == 0) return skip(size);
    if (!has(size)) {
      out[0] = 0;
      return fail();
    }
    AdvSjisCopyCut(out, capacity, reinterpret_cast<const char*>(data_ + pos_), size);
    pos_ += size;
    return true;
  }
  bool skip(size_t size) {
    if (!take(size)) return false;
    pos_ += size;
    return true;
  }
  const uint8_t* cursor() const { return data_ + pos_; }

 private:
  bool take(size_t n) {
    if (n <= remaining()) return true;
    return fail();
  }
  bool fail() {
    failed_ = true;
    return false;
  }

  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  bool failed_ = false;
};

}  // namespace adv
