// Shared helpers of the fuzz targets: a scratch folder per process, the platform log kept off the
// terminal, and a reader that takes typed values from the front of an input.
#pragma once
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "kuv/core/log.h"
#include "kuv/core/options.h"
#include "os/config.h"

namespace fuzz {

// A folder of this process under the temporary folder, made at first use with mkdtemp and
// removed at exit. Without one the target stops: it never works in (or removes) a folder it did
// not make itself.
inline const std::filesystem::path& ScratchFolder() {
  static const std::filesystem::path folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "advfuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
      std::perror("fuzz: cannot make a scratch folder");
      std::abort();
    }
    std::filesystem::path path = pattern;
    static const std::filesystem::path remove_at_exit = path;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(remove_at_exit, ignored);
    });
    return path;
  }();
  return folder;
}

// Writes bytes to a file (made with its folders); true when all were written.
inline bool WriteFile(const std::filesystem::path& path, const uint8_t* data, size_t size) {
  std::error_code ignored;
  std::filesystem::create_directories(path.parent_path(), ignored);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (size) out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return static_cast<bool>(out);
}

// The platform log is dropped (set ADV_FUZZ_LOG=1 to see it on stderr) and the OS layer answers
// every box without showing it.
inline void QuietLog() {
  static bool done = false;
  if (done) return;
  done = true;
  if (!std::getenv("ADV_FUZZ_LOG")) kuv::options().log_level = -1;  // every line dropped
  kuv::log_start();
  adv::os::Config config;
  config.headless = true;
  config.game_folder = ScratchFolder().string();
  adv::os::configure(config);
  adv::os::set_log_sink([](int, const std::string&) {});
}

// Typed values from the front of an input; past its end every value is 0.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t u8() { return at_ < size_ ? data_[at_++] : 0; }
  uint32_t u32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t{u8()} << (8 * i);
    return v;
  }
  // The rest of the input.
  const uint8_t* rest() const { return data_ + at_; }
  size_t rest_size() const { return size_ - at_; }
  // A NUL-terminated text of at most `limit` bytes, ended in the input by a NUL or the end.
  std::string text(size_t limit) {
    std::string out;
    while (at_ < size_ && out.size() < limit) {
      const char c = static_cast<char>(data_[at_++]);
      if (c == 0) break;
      out.push_back(c);
    }
    return out;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

}  // namespace fuzz
