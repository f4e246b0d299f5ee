// Reading and writing the engine's own files in the save folder (system.dat, access.dat).
// Paths are engine paths: CP932, backslashes or slashes as separators.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace adv {

enum class FileReadResult { kOk, kMissing, kTooLarge, kNoMemory, kError };

// Reads a whole file of at most `max_size` bytes.
FileReadResult ReadWholeFile(const std::string& path, size_t max_size, std::vector<uint8_t>& out);

// Writes a file through a temporary file in the same folder, flushed and renamed over the old
// one, so that a failure never leaves half a file. False when any step failed.
bool WriteFileAtomic(const std::string& path, const uint8_t* data, size_t size);

// "folder\name".
std::string JoinEnginePath(const std::string& folder, const char* name);

}  // namespace adv
