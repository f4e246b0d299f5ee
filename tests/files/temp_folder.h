// A temporary folder for one test, removed with everything in it.
#pragma once
#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace files_test {

class TempFolder {
 public:
  TempFolder() {
    char pattern[] = "/tmp/advrt-test-XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~TempFolder() {
    nftw(path_.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return remove(p); }, 16,
         FTW_DEPTH | FTW_PHYS);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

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
  std::string path_;
};

}  // namespace files_test
