/*
 * Finishes table headers in memory and writes files in two passes. Each file of a set is first
 * written whole under a temporary name, and the renaming starts only when all of them are there,
 * so a failed write leaves the old files as they were. A table has to be sealed before it is
 * handed over for writing.
 */
#include "advasm/output.h"

#include <cstdio>
#include <string>
#include <system_error>

#include "advasm/program.h"
#include "script/scramble.h"

namespace advasm {
namespace {

std::filesystem::path TemporaryName(const std::filesystem::path& path) {
  std::filesystem::path t = path;
  // Only a suffix is added, so the temporary lies in the target's folder and the rename stays
  // within one directory.
  t += ".advasm-tmp";
  return t;
}

void WriteWhole(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw Error("cannot create " + path.string());
  const bool ok = (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size());
  // Buffered bytes may go out only at fclose, so a full disk can show up here first.
  const bool closed = std::fclose(f) == 0;
  if (!ok || !closed) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
    throw Error("cannot write " + path.string());
  }
}

}  // namespace

void SealTable(std::vector<uint8_t>& table, bool scrambled) {
  if (table.size() < 16) table.resize(16, 0);
  table[0] = scrambled ? '$' : 0;
  if (scrambled) AdvDataScramble(table.data() + 16, table.size() - 16);
}

void WriteFiles(const std::filesystem::path& dir, std::initializer_list<OutputFile> files) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) throw Error("cannot create the folder " + dir.string() + ": " + ec.message());
  std::vector<std::filesystem::path> written;
  try {
    for (const OutputFile& f : files) {
      const std::filesystem::path tmp = TemporaryName(dir / f.name);
      WriteWhole(tmp, *f.bytes);
      // Listed only once it is whole; when WriteWhole throws, it has already dealt with its own
      // partial file.
      written.push_back(tmp);
    }
  } catch (...) {
    for (const auto& p : written) std::filesystem::remove(p, ec);
    throw;
  }
  for (const OutputFile& f : files) {
    std::filesystem::rename(TemporaryName(dir / f.name), dir / f.name, ec);
    if (ec) {
      for (const auto& p : written) std::filesystem::remove(p, ec);
      throw Error("cannot write " + (dir / f.name).string());
    }
  }
}

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  // A bare file name has an empty parent path, which create_directories cannot create.
  const std::filesystem::path dir = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  // Kept in a local because OutputFile holds just a pointer to the characters.
  const std::string name = path.filename().string();
  WriteFiles(dir, {{name.c_str(), &bytes}});
}

}  // namespace advasm
