// A temporary folder for one test, removed with everything in it, with helpers for the files in it.
#pragma once
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "support/temp_folder.h"

namespace files_test {

// Gives a test a folder on disk and short calls to create, read and look for files in it by
// relative name. The folder belongs to folder_, and path_ keeps its path for joining names.
class TempFolder {
 public:
  TempFolder() : path_(folder_.str()) {}

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  // Makes one level, so a test creates data before data/BG.
  void folder(const std::string& name) const { mkdir((path_ + "/" + name).c_str(), 0755); }
  void file(const std::string& name, const std::string& contents) const {
    FILE* f = std::fopen((path_ + "/" + name).c_str(), "wb");
    std::fwrite(contents.data(), 1, contents.size(), f);
    std::fclose(f);
  }
  std::string read(const std::string& name) const {
    std::string out;
    FILE* f = std::fopen((path_ + "/" + name).c_str(), "rb");
    if (!f) return "<missing>";
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
    std::fclose(f);
    return out;
  }
  bool exists(const std::string& name) const { return access((path_ + "/" + name).c_str(), F_OK) == 0; }

 private:
  // Must stay above path_: members are initialised in this order, and path_ is filled from
  // folder_.
  advtest::TempFolder folder_;
  std::string path_;
};

}  // namespace files_test
