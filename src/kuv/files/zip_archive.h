// A ".pac" archive: a ZIP file whose central directory is read once, every offset and size
// checked against the file. Entries are stored (read in place) or deflated (inflated on open).
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace kuv {

struct ZipEntry {
  std::string name;             // as stored (CP932, or converted from UTF-8 when flagged)
  uint16_t method = 0;          // 0 stored, 8 deflated
  uint32_t crc = 0;
  uint32_t compressed_size = 0;
  uint32_t size = 0;
  uint32_t local_header = 0;    // offset of the entry's local header
};

// An opened entry: a file descriptor positioned at the entry's data.
struct OpenedEntry {
  int fd = -1;
  uint32_t offset = 0;  // where the data begins in fd
  uint32_t size = 0;
  bool inflated = false;
};

class ZipArchive {
 public:
  // Reads the central directory of the archive at the UTF-8 disk path. On failure returns null
  // and *error says why (one line).
  static std::shared_ptr<ZipArchive> open(const std::string& path, std::string* error);

  const std::string& path() const { return path_; }
  size_t entry_count() const { return entries_.size(); }

  // The entry whose name matches (ASCII case ignored, "\" and "/" alike); null when none.
  const ZipEntry* find(const std::string& cp932_name) const;

  // Opens an entry: a stored one as a new descriptor of the archive itself, a deflated one as
  // an anonymous memory file holding its data. False (and *error) when the entry's local header,
  // its data or its checksum do not hold up.
  bool open_entry(const ZipEntry& entry, OpenedEntry* opened, std::string* error) const;

  // The key names are compared by: separators made "/", ASCII letters lowered (not the trail
  // bytes of double-byte characters).
  static std::string fold_name(const std::string& cp932_name);

 private:
  bool read_directory(int fd, uint64_t file_size, std::string* error);
  bool add_entry(const uint8_t* record, size_t available, uint32_t directory_offset, size_t* used,
                 std::string* error);
  int reopen(std::string* error) const;
  bool data_range(int fd, const ZipEntry& entry, uint32_t* data_offset, std::string* error) const;
  bool inflate_entry(int fd, const ZipEntry& entry, uint32_t data_offset, int* out, std::string* error) const;

  std::string path_;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  uint32_t directory_offset_ = 0;  // every entry's data ends at or before this offset
  std::vector<ZipEntry> entries_;
  std::unordered_map<std::string, size_t> index_;
};

}  // namespace kuv
