// A fresh temporary folder for one test, and small file helpers.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace startup_test {

// Makes a new folder for a test and moves whole files in and out of it as raw bytes; when no
// folder can be made, the path is "/tmp" itself.
inline std::string TempFolder() {
  std::string pattern = "/tmp/adv_startup_XXXXXX";
  // mkdtemp writes the chosen name over the X's, so it needs a writable buffer. The pointer it
  // returns points into pattern and is copied into the result before pattern is destroyed.
  const char* made = mkdtemp(pattern.data());
  return made ? made : "/tmp";
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

// Binary mode keeps bytes such as CR LF unchanged. A file that cannot be opened reads as an empty
// string.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace startup_test
