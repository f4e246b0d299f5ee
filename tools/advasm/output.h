// Writing the assembler's files: table headers with the "$" mark, and a folder of files
// written all together or not at all.
#pragma once
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <vector>

namespace advasm {

// Marks a table built with its 16-byte header: byte 0 := "$" and bytes 16..end scrambled when
// `scrambled`, else byte 0 := 0.
void SealTable(std::vector<uint8_t>& table, bool scrambled);

struct OutputFile {
  const char* name;
  const std::vector<uint8_t>* bytes;
};

// Creates `dir` when missing and writes every file through a temporary name renamed into place;
// on any failure the temporaries are removed and Error is thrown naming the file.
void WriteFiles(const std::filesystem::path& dir, std::initializer_list<OutputFile> files);

// One file, the same way.
void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

}  // namespace advasm
