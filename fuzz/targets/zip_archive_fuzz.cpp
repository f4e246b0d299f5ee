// ".pac" archives: the central directory reader on any file, then every entry opened (stored ones
// in place, deflated ones inflated and checked) and read to its end.
#include <unistd.h>

#include <string>
#include <vector>

#include "fuzz_support.h"
#include "kuv/files/zip_archive.h"

namespace {

void ReadEntry(int fd, uint32_t offset, uint32_t size) {
  std::vector<uint8_t> buffer(64 * 1024);
  uint32_t done = 0;
  while (done < size) {
    const size_t want = std::min<size_t>(buffer.size(), size - done);
    const ssize_t n = pread(fd, buffer.data(), want, static_cast<off_t>(offset) + done);
    if (n <= 0) break;
    done += static_cast<uint32_t>(n);
  }
}

// The names the input's central-directory records carry (the archive keeps its entries to
// itself; they are found by name).
std::vector<std::string> StoredNames(const uint8_t* data, size_t size) {
  std::vector<std::string> names;
  for (size_t at = 0; at + 46 <= size && names.size() < 64; ++at) {
    if (data[at] != 'P' || data[at + 1] != 'K' || data[at + 2] != 1 || data[at + 3] != 2) continue;
    const size_t length = data[at + 28] | size_t{data[at + 29]} << 8;
    if (at + 46 + length <= size) names.emplace_back(reinterpret_cast<const char*>(data + at + 46), length);
  }
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  const std::string path = (fuzz::ScratchFolder() / "archive.pac").string();
  if (!fuzz::WriteFile(path, data, size)) return 0;
  std::string error;
  std::shared_ptr<kuv::ZipArchive> archive = kuv::ZipArchive::open(path, &error);
  if (!archive) return 0;
  std::vector<kuv::ZipEntry> entries;
  for (const char* name : {"a.txt", "DATA\\B.BIN", "c/d.png", ""})
    if (const kuv::ZipEntry* e = archive->find(name)) entries.push_back(*e);
  for (const std::string& name : StoredNames(data, size))
    if (const kuv::ZipEntry* e = archive->find(name)) entries.push_back(*e);
  for (const kuv::ZipEntry& entry : entries) {
    if (const kuv::ZipEntry* again = archive->find(entry.name)) (void)again;
    kuv::OpenedEntry opened;
    if (!archive->open_entry(entry, &opened, &error)) continue;
    ReadEntry(opened.fd, opened.offset, opened.size);
    close(opened.fd);
  }
  return 0;
}
