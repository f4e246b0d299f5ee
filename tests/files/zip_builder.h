// Builds small ZIP archives in memory for the archive tests, with zlib for deflated entries.
#pragma once
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace files_test {

// Turns a list of items into the bytes of a ZIP archive. build_zip writes each item's local
// header, name and body in order while gathering the central directory in a second string, then
// appends that directory and the end record. The offsets it reports in ZipLayout go with set32,
// which tests use to overwrite chosen fields.
struct ZipItem {
  std::string name;
  std::string data;
  bool deflate = false;
  bool utf8_flag = false;
  std::string extra = {};  // the central directory record's extra fields
};

// ZIP numbers are little-endian: 0x0800 is written as 00 08.
inline void put16(std::string* out, uint32_t v) {
  out->push_back(static_cast<char>(v & 0xFF));
  out->push_back(static_cast<char>((v >> 8) & 0xFF));
}
inline void put32(std::string* out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

inline std::string raw_deflate(const std::string& data) {
  z_stream s{};
  // Negative window bits give a raw deflate stream without the zlib header and trailer, as ZIP
  // method 8 requires.
  deflateInit2(&s, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // deflateBound gives room for the worst case, so one call with Z_FINISH completes the stream.
  std::string out(deflateBound(&s, data.size()), '\0');
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  s.avail_in = static_cast<uInt>(data.size());
  s.next_out = reinterpret_cast<Bytef*>(out.data());
  s.avail_out = static_cast<uInt>(out.size());
  deflate(&s, Z_FINISH);
  out.resize(s.total_out);
  deflateEnd(&s);
  return out;
}

// Offsets of what was written, so that tests can damage a chosen part.
struct ZipLayout {
  // One offset for each item, in the order of the items.
  std::vector<uint32_t> local_headers;
  uint32_t directory_offset = 0;
  uint32_t end_offset = 0;
};

inline std::string build_zip(const std::vector<ZipItem>& items, ZipLayout* layout = nullptr) {
  std::string out, directory;
  ZipLayout where;
  for (const ZipItem& item : items) {
    const std::string body = item.deflate ? raw_deflate(item.data) : item.data;
    // The checksum covers the uncompressed data, for deflated entries too.
    const uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(item.data.data()), static_cast<uInt>(item.data.size()));
    // Bit 11 marks the name as UTF-8.
    const uint16_t flags = item.utf8_flag ? 0x0800 : 0;
    const uint16_t method = item.deflate ? 8 : 0;
    const uint32_t local = static_cast<uint32_t>(out.size());
    where.local_headers.push_back(local);
    put32(&out, 0x04034b50);
    put16(&out, 20); put16(&out, flags); put16(&out, method); put16(&out, 0); put16(&out, 0);
    put32(&out, crc); put32(&out, static_cast<uint32_t>(body.size())); put32(&out, static_cast<uint32_t>(item.data.size()));
    // The extra length is zero here because item.extra goes into the directory record alone. Data
    // therefore begins 30 bytes plus the name length after the local header.
    put16(&out, static_cast<uint32_t>(item.name.size())); put16(&out, 0);
    out += item.name;
    out += body;

    put32(&directory, 0x02014b50);
    put16(&directory, 20); put16(&directory, 20); put16(&directory, flags); put16(&directory, method);
    put16(&directory, 0); put16(&directory, 0);
    put32(&directory, crc); put32(&directory, static_cast<uint32_t>(body.size()));
    put32(&directory, static_cast<uint32_t>(item.data.size()));
    put16(&directory, static_cast<uint32_t>(item.name.size()));
    put16(&directory, static_cast<uint32_t>(item.extra.size())); put16(&directory, 0);
    // The last field leads back to the local header. The fixed part of a record is 46 bytes, which
    // tests count on to find a field.
    put16(&directory, 0); put16(&directory, 0); put32(&directory, 0); put32(&directory, local);
    directory += item.name;
    directory += item.extra;
  }
  where.directory_offset = static_cast<uint32_t>(out.size());
  out += directory;
  where.end_offset = static_cast<uint32_t>(out.size());
  put32(&out, 0x06054b50);
  put16(&out, 0); put16(&out, 0);
  // The count is written twice, for this disk and for the whole archive.
  put16(&out, static_cast<uint32_t>(items.size())); put16(&out, static_cast<uint32_t>(items.size()));
  put32(&out, static_cast<uint32_t>(directory.size())); put32(&out, where.directory_offset);
  put16(&out, 0);
  if (layout) *layout = where;
  return out;
}

// An Info-ZIP Unicode Path field: the UTF-8 name of an entry stored under STORED_NAME.
inline std::string unicode_path_field(const std::string& stored_name, const std::string& utf8) {
  std::string out;
  put16(&out, 0x7075);
  // Five bytes precede the name: the version and the checksum of the stored name, which ties the
  // field to that name.
  put16(&out, static_cast<uint32_t>(5 + utf8.size()));
  out.push_back(1);
  put32(&out, crc32(0, reinterpret_cast<const Bytef*>(stored_name.data()), static_cast<uInt>(stored_name.size())));
  return out + utf8;
}

// Overwrites four bytes in place, so other offsets stay valid; all four must lie inside the
// string.
inline void set32(std::string* bytes, size_t at, uint32_t v) {
  std::string le;
  put32(&le, v);
  bytes->replace(at, 4, le);
}

}  // namespace files_test
