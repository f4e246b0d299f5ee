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
constexpr uint16_t kFlagEncrypted = 0x0001;
constexpr uint16_t kFlagUtf8 = 0x0800;

uint16_t u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t u32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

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
  const uint32_t directory_size = u32(end + 12), directory_offset = u32(end + 16);
  if (disk != 0 || directory_disk != 0 || disk_entries != total) {
    *error = "multi-part ZIP archives are not supported";
    return false;
  }
  if (total == 0xFFFF || directory_size == 0xFFFFFFFF || directory_offset == 0xFFFFFFFF) {
    *error = "ZIP64 archives are not supported";
    return false;
  }
  if (static_cast<uint64_t>(directory_offset) + directory_size > end_offset) {
    *error = "central directory lies past the end of the archive";
    return false;
  }
  directory_offset_ = directory_offset;
  std::vector<uint8_t> directory(directory_size);
  if (!read_at(fd, directory_offset, directory.data(), directory.size())) {
    *error = "cannot read the central directory";
    return false;
  }
  size_t position = 0;
  for (uint32_t i = 0; i < total; ++i) {
    size_t used = 0;
    if (!add_entry(directory.data() + position, directory.size() - position, directory_offset, &used, error))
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
  ZipEntry entry;
  entry.name.assign(reinterpret_cast<const char*>(record + kDirectoryRecordSize), name_length);
  if (flags & kFlagUtf8) entry.name = adv::os::utf8_to_cp932(entry.name);
  entry.method = u16(record + 10);
  entry.crc = u32(record + 16);
  entry.compressed_size = u32(record + 20);
  entry.size = u32(record + 24);
  entry.local_header = u32(record + 42);
  if (static_cast<uint64_t>(entry.local_header) + kLocalHeaderSize + entry.compressed_size > directory_offset) {
    *error = "entry \"" + entry.name + "\" lies past the end of the archive's data";
    return false;
  }
  if (entry.method == 0 && entry.compressed_size != entry.size) {
    *error = "stored entry \"" + entry.name + "\" has two different sizes";
    return false;
  }
  // Folders, encrypted entries and other methods are not files the search path can give.
  const bool usable = !entry.name.empty() && entry.name.back() != '/' && !(flags & kFlagEncrypted) &&
                      (entry.method == 0 || entry.method == 8);
  if (usable) {
    const std::string key = fold_name(entry.name);
    if (index_.emplace(key, entries_.size()).second) entries_.push_back(std::move(entry));
  }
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
