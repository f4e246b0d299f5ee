// The search path: the game folder, the registered folders under it, then the registered
// archives; and the confinement of reading to the game folder, its archives and the save folder.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kuv/files/zip_archive.h"

namespace kuv {

struct FoundFile {
  int fd = -1;
  uint32_t offset = 0;
  uint32_t kind = 0;   // KUV_FILE_LOOSE, KUV_FILE_STORED, KUV_FILE_INFLATED
  uint32_t size = 0;
};

class SearchPath {
 public:
  // game_folder: UTF-8, as given on the command line ("" means the current folder).
  void start(const std::string& game_folder);
  void stop();
  // Registers folder NAME and archive NAME.pac under the game folder; true when either was.
  bool add(const char* cp932_name);
  void clear();
  // Opens a file by CP932 name; false when it is missing or refused.
  bool open(const char* cp932_name, FoundFile* found);
  // The game folder as an absolute UTF-8 path.
  std::string game_root();
  // The same as CP932 text; valid until the service starts again.
  const char* game_root_cp932();

 private:
  struct Archive {
    std::string name;  // the registered name, folded
    std::shared_ptr<ZipArchive> zip;
  };
  void ensure_started();
  bool open_absolute(const std::string& cp932_name, FoundFile* found);
  bool open_relative(const std::vector<std::string>& parts, const std::string& cp932_name, FoundFile* found);
  bool open_in_archives(const std::vector<std::string>& parts, const std::string& cp932_name, FoundFile* found);

  std::mutex mutex_;
  bool started_ = false;
  std::string started_from_;              // the game folder option it was started from
  std::string game_root_;                 // realpath of the game folder
  std::string game_root_cp932_;
  std::vector<std::string> folders_;      // realpaths of registered folders
  std::vector<Archive> archives_;
};

SearchPath& search_path();

// Helpers shared with the write rule.
// Splits a CP932 name at "\" and "/" (never at a trail byte), dropping empty and "." parts;
// false when a part is "..".
bool split_name(const std::string& cp932_name, std::vector<std::string>* parts);
// True when the UTF-8 path (resolved) lies inside the UTF-8 root (resolved).
bool inside(const std::string& path, const std::string& root);
// The save folder as a resolved UTF-8 path ("" when it does not exist).
std::string save_root();
void files_log(int level, const std::string& line);

}  // namespace kuv
