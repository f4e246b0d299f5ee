// ZIP reading for ".pac" archives: the end record, the central directory, local headers, and
// inflation of deflated entries into anonymous memory files.
#include "kuv/files/zip_archive.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "os/text.h"

namespace kuv {
namespace {

constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kDirectorySignature = 0x02014b50;
constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr size_t kEndSize = 22;
constexpr size_t kDirectoryRecordSize = 46;
constexpr size_t kLocalHeaderSize = 30;
constexpr size_t kMaxComment = 65535;
constexpr uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr uint32_t kZip64EndSignature = 0x06064b50;
constexpr size_t kZip64LocatorSize = 20;
constexpr size_t kZip64EndSize = 56;
constexpr uint16_t kFlagEncrypted = 0x0001;
constexpr uint16_t kFlagUtf8 = 0x0800;

uint16_t u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t u32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// Where the central directory lies: its entry count, its offset and size, and where the data of
// the archive ends (the end record, or the ZIP64 end record).
struct DirectoryPlace {
  uint64_t total = 0;
  uint64_t size = 0;
  uint64_t offset = 0;
  uint64_t end = 0;
};

// pread of exactly size bytes.
bool read_at(int fd, uint64_t offset, void* buffer, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t got = pread(fd, static_cast<char*>(buffer) + done, size - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

bool write_all(int fd, const uint8_t* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t put = write(fd, data + done, size - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += static_cast<size_t>(put);
  }
  return true;
}

// The position of the end record in the archive's tail: the last signature whose comment length
// reaches exactly to the end of the file.
bool find_end_record(const std::vector<uint8_t>& tail, size_t* at) {
  if (tail.size() < kEndSize) return false;
  for (size_t p = tail.size() - kEndSize + 1; p-- > 0;) {
    if (u32(&tail[p]) != kEndSignature) continue;
    if (p + kEndSize + u16(&tail[p + 20]) == tail.size()) {
      *at = p;
      return true;
    }
  }
  return false;
}

uint64_t u64(const uint8_t* p) { return u32(p) | (static_cast<uint64_t>(u32(p + 4)) << 32); }

// The data of the extra field ID in EXTRA; empty when there is none.
std::string_view extra_field(std::string_view extra, uint16_t id) {
  const auto* p = reinterpret_cast<const uint8_t*>(extra.data());
  for (size_t at = 0; at + 4 <= extra.size();) {
    const uint16_t field = u16(p + at), size = u16(p + at + 2);
    if (at + 4 + size > extra.size()) break;
    if (field == id) return extra.substr(at + 4, size);
    at += 4 + size;
  }
  return {};
}

// Reads the ZIP64 end record that the locator just before the end record (at END_OFFSET) points
// to, for archives whose end record holds the ZIP64 markers. Archives written with ZIP64 fields
// by tools that always or on request use them are read when every offset fits in 32 bits.
bool read_zip64_end(int fd, uint64_t end_offset, DirectoryPlace* place, std::string* error) {
  uint8_t locator[kZip64LocatorSize];
  if (end_offset < kZip64LocatorSize || !read_at(fd, end_offset - kZip64LocatorSize, locator, sizeof locator) ||
      u32(locator) != kZip64LocatorSignature) {
    *error = "ZIP64 end record locator is missing";
    return false;
  }
  const uint64_t record_offset = u64(locator + 8);
  uint8_t record[kZip64EndSize];
  if (u32(locator + 4) != 0 || u32(locator + 16) > 1) {
    *error = "multi-part ZIP archives are not supported";
    return false;
  }
  if (record_offset > end_offset - kZip64LocatorSize - kZip64EndSize ||
      !read_at(fd, record_offset, record, sizeof record) || u32(record) != kZip64EndSignature) {
    *error = "ZIP64 end record is damaged";
    return false;
  }
  if (u32(record + 16) != 0 || u32(record + 20) != 0 || u64(record + 24) != u64(record + 32)) {
    *error = "multi-part ZIP archives are not supported";
    return false;
  }
  place->total = u64(record + 32);
  place->size = u64(record + 40);
  place->offset = u64(record + 48);
  place->end = record_offset;
  return true;
}

// Where the central directory lies, from the end record (and the ZIP64 end record where the end
// record says so), checked against the file.
bool find_directory(int fd, uint64_t file_size, DirectoryPlace* place, std::string* error) {
  const size_t tail_size = static_cast<size_t>(std::min<uint64_t>(file_size, kEndSize + kMaxComment));
  std::vector<uint8_t> tail(tail_size);
  size_t at = 0;
  if (!read_at(fd, file_size - tail_size, tail.data(), tail_size) || !find_end_record(tail, &at)) {
    *error = "no ZIP end record (truncated or not a ZIP file)";
    return false;
  }
  const uint8_t* end = &tail[at];
  const uint64_t end_offset = file_size - tail_size + at;
  const uint16_t disk = u16(end + 4), directory_disk = u16(end + 6);
  const uint16_t disk_entries = u16(end + 8), total = u16(end + 10);
  place->total = total;
  place->size = u32(end + 12);
  place->offset = u32(end + 16);
  place->end = end_offset;
  if (total == 0xFFFF || place->size == 0xFFFFFFFF || place->offset == 0xFFFFFFFF) {
    if (!read_zip64_end(fd, end_offset, place, error)) return false;
  } else if (disk != 0 || directory_disk != 0 || disk_entries != total) {
    *error = "multi-part ZIP archives are not supported";
    return false;
  }
  if (place->offset > place->end || place->size > place->end - place->offset) {
    *error = "central directory lies past the end of the archive";
    return false;
  }
  if (place->end > 0xFFFFFFFF) {
    *error = "archives of 4 GiB or more are not supported";
    return false;
  }
  return true;
}

// Replaces the 32-bit fields of a central directory record that hold the ZIP64 marker with the
// values of its ZIP64 extra field (which lists only those, in this order). False when a value is
// missing or does not fit in 32 bits.
bool apply_zip64_fields(std::string_view extra, ZipEntry* entry) {
  const std::string_view field = extra_field(extra, 0x0001);
  const auto* p = reinterpret_cast<const uint8_t*>(field.data());
  size_t at = 0;
  for (uint32_t* value : {&entry->size, &entry->compressed_size, &entry->local_header}) {
    if (*value != 0xFFFFFFFF) continue;
    if (at + 8 > field.size()) return false;
    const uint64_t wide = u64(p + at);
    at += 8;
    if (wide >= 0xFFFFFFFF) return false;
    *value = static_cast<uint32_t>(wide);
  }
  return true;
}

// The UTF-8 name of an Info-ZIP Unicode Path field (0x7075) in EXTRA, when the field belongs to
// STORED_NAME (its checksum matches); empty otherwise.
std::string unicode_path_field(std::string_view stored_name, std::string_view extra) {
  const std::string_view field = extra_field(extra, 0x7075);
  const auto* p = reinterpret_cast<const uint8_t*>(field.data());
  if (field.size() < 5 || p[0] != 1) return {};
  const uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(stored_name.data()), static_cast<uInt>(stored_name.size()));
  return u32(p + 1) == crc ? std::string(field.substr(5)) : std::string();
}

// The names an entry is found by, in CP932: *name, and *other_name (empty when none). A name
// flagged as UTF-8 is converted. Unflagged bytes are the writer's own code page: CP932 for archives
// made on Japanese Windows, UTF-8 for those made on Linux or macOS (which do not set the flag), so
// unflagged bytes that are valid UTF-8 with a CP932 form are found by that form as well. An
// Info-ZIP Unicode Path field gives the UTF-8 form when present.
void entry_names(std::string_view stored_name, std::string_view extra, uint16_t flags, std::string* name,
                 std::string* other_name) {
  if (flags & kFlagUtf8) {
    *name = adv::os::utf8_to_cp932(stored_name);
    return;
  }
  name->assign(stored_name);
  std::string utf8 = unicode_path_field(stored_name, extra);
  if (utf8.empty()) utf8.assign(stored_name);
  std::string converted;
  if (adv::os::utf8_to_cp932_exact(utf8, &converted) && converted != *name) {
    // A name in UTF-8 reads best in its CP932 form (the form logs and scripts use).
    *other_name = std::move(*name);
    *name = std::move(converted);
  }
}

}  // namespace

std::string ZipArchive::fold_name(const std::string& name) {
  std::string out;
  out.reserve(name.size());
  for (size_t i = 0; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (adv::os::is_sjis_lead(c) && i + 1 < name.size()) {
      out.push_back(name[i]);
      out.push_back(name[++i]);
    } else if (c == '\\' || c == '/') {
      out.push_back('/');
    } else {
      out.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
    }
  }
  return out;
}

std::shared_ptr<ZipArchive> ZipArchive::open(const std::string& path, std::string* error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = std::string("cannot open: ") + std::strerror(errno);
    return nullptr;
  }
  std::shared_ptr<ZipArchive> archive(new ZipArchive);
  archive->path_ = path;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (!ok) *error = "not a regular file";
  if (ok) {
    archive->device_ = st.st_dev;
    archive->inode_ = st.st_ino;
    ok = archive->read_directory(fd, static_cast<uint64_t>(st.st_size), error);
  }
  close(fd);
  return ok ? archive : nullptr;
}

bool ZipArchive::read_directory(int fd, uint64_t file_size, std::string* error) {
  DirectoryPlace place;
  if (!find_directory(fd, file_size, &place, error)) return false;
  directory_offset_ = static_cast<uint32_t>(place.offset);
  std::vector<uint8_t> directory(static_cast<size_t>(place.size));
  if (!read_at(fd, place.offset, directory.data(), directory.size())) {
    *error = "cannot read the central directory";
    return false;
  }
  size_t position = 0;
  for (uint64_t i = 0; i < place.total; ++i) {
    size_t used = 0;
    if (!add_entry(directory.data() + position, directory.size() - position, directory_offset_, &used, error))
      return false;
    position += used;
  }
  return true;
}

bool ZipArchive::add_entry(const uint8_t* record, size_t available, uint32_t directory_offset, size_t* used,
                           std::string* error) {
  if (available < kDirectoryRecordSize || u32(record) != kDirectorySignature) {
    *error = "central directory record " + std::to_string(entries_.size()) + " is damaged";
    return false;
  }
  const uint16_t flags = u16(record + 8);
  const size_t name_length = u16(record + 28), extra_length = u16(record + 30), comment_length = u16(record + 32);
  *used = kDirectoryRecordSize + name_length + extra_length + comment_length;
  if (*used > available) {
    *error = "central directory record " + std::to_string(entries_.size()) + " runs past the directory";
    return false;
  }
  const std::string_view stored_name(reinterpret_cast<const char*>(record + kDirectoryRecordSize), name_length);
  const std::string_view extra(reinterpret_cast<const char*>(record + kDirectoryRecordSize + name_length),
                               extra_length);
  ZipEntry entry;
  std::string other_name;
  entry_names(stored_name, extra, flags, &entry.name, &other_name);
  entry.method = u16(record + 10);
  entry.crc = u32(record + 16);
  entry.compressed_size = u32(record + 20);
  entry.size = u32(record + 24);
  entry.local_header = u32(record + 42);
  if (!apply_zip64_fields(extra, &entry)) {
    *error = "entry \"" + entry.name + "\" has a damaged ZIP64 field or is of 4 GiB or more";
    return false;
  }
  if (static_cast<uint64_t>(entry.local_header) + kLocalHeaderSize + entry.compressed_size > directory_offset) {
    *error = "entry \"" + entry.name + "\" lies past the end of the archive's data";
    return false;
  }
  // Folders, encrypted entries and other methods are not files the search path can give.
  const bool usable = !entry.name.empty() && entry.name.back() != '/' && !(flags & kFlagEncrypted) &&
                      (entry.method == 0 || entry.method == 8);
  if (!usable) return true;
  if (entry.method == 0 && entry.compressed_size != entry.size) {
    *error = "stored entry \"" + entry.name + "\" has two different sizes";
    return false;
  }
  const size_t at = entries_.size();
  if (!index_.emplace(fold_name(entry.name), at).second) return true;
  if (!other_name.empty()) index_.emplace(fold_name(other_name), at);
  entries_.push_back(std::move(entry));
  return true;
}

const ZipEntry* ZipArchive::find(const std::string& cp932_name) const {
  const auto it = index_.find(fold_name(cp932_name));
  return it == index_.end() ? nullptr : &entries_[it->second];
}

int ZipArchive::reopen(std::string* error) const {
  const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0 || st.st_dev != device_ || st.st_ino != inode_) {
    if (fd >= 0) close(fd);
    *error = "the archive is no longer there";
    return -1;
  }
  return fd;
}

bool ZipArchive::data_range(int fd, const ZipEntry& entry, uint32_t* data_offset, std::string* error) const {
  uint8_t header[kLocalHeaderSize];
  if (!read_at(fd, entry.local_header, header, sizeof header) || u32(header) != kLocalSignature) {
    *error = "local header of \"" + entry.name + "\" is damaged";
    return false;
  }
  const uint64_t start = static_cast<uint64_t>(entry.local_header) + kLocalHeaderSize + u16(header + 26) +
                         u16(header + 28);
  if (start + entry.compressed_size > directory_offset_) {
    *error = "data of \"" + entry.name + "\" runs past the end of the archive's data";
    return false;
  }
  *data_offset = static_cast<uint32_t>(start);
  return true;
}

bool ZipArchive::inflate_entry(int fd, const ZipEntry& entry, uint32_t data_offset, int* out,
                               std::string* error) const {
  const int memory = memfd_create("kuv-entry", MFD_CLOEXEC);
  if (memory < 0) {
    *error = std::string("cannot make a memory file: ") + std::strerror(errno);
    return false;
  }
  z_stream stream{};
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
    close(memory);
    *error = "cannot start inflation";
    return false;
  }
  std::vector<uint8_t> input(65536), output(65536);
  uint64_t read_so_far = 0, written = 0;
  uint32_t crc = crc32(0, nullptr, 0);
  int status = Z_OK;
  bool ok = true;
  while (ok && status != Z_STREAM_END) {
    if (stream.avail_in == 0) {
      const size_t chunk = static_cast<size_t>(std::min<uint64_t>(input.size(), entry.compressed_size - read_so_far));
      if (chunk == 0 || !read_at(fd, data_offset + read_so_far, input.data(), chunk)) break;
      read_so_far += chunk;
      stream.next_in = input.data();
      stream.avail_in = static_cast<uInt>(chunk);
    }
    stream.next_out = output.data();
    stream.avail_out = static_cast<uInt>(output.size());
    status = inflate(&stream, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END) break;
    const size_t produced = output.size() - stream.avail_out;
    written += produced;
    if (written > entry.size) break;  // more than the directory says: damaged
    crc = crc32(crc, output.data(), static_cast<uInt>(produced));
    ok = write_all(memory, output.data(), produced);
  }
  inflateEnd(&stream);
  if (!ok || status != Z_STREAM_END || written != entry.size || crc != entry.crc) {
    close(memory);
    *error = ok ? "deflated data of \"" + entry.name + "\" is damaged" : "cannot write the inflated data";
    return false;
  }
  lseek(memory, 0, SEEK_SET);
  *out = memory;
  return true;
}

bool ZipArchive::open_entry(const ZipEntry& entry, OpenedEntry* opened, std::string* error) const {
  const int fd = reopen(error);
  if (fd < 0) return false;
  uint32_t data_offset = 0;
  if (!data_range(fd, entry, &data_offset, error)) {
    close(fd);
    return false;
  }
  if (entry.method == 0) {
    lseek(fd, data_offset, SEEK_SET);
    *opened = OpenedEntry{fd, data_offset, entry.size, false};
    return true;
  }
  int memory = -1;
  const bool ok = inflate_entry(fd, entry, data_offset, &memory, error);
  close(fd);
  if (!ok) return false;
  *opened = OpenedEntry{memory, 0, entry.size, true};
  return true;
}

}  // namespace kuv
