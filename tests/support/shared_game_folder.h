// One game folder with its save folder for the whole test program (made at first use): the platform's file service
// keeps the game folder it first started with.
#pragma once
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "kuv/core/options.h"
#include "os/folders.h"
#include "save/save_folder.h"
#include "support/engine_machine.h"

namespace advtest {

inline const std::filesystem::path& SharedGameFolder() {
  static const std::filesystem::path folder = [] {
    static advtest::TempFolder temp;
    std::filesystem::create_directories(temp.path() / "save");
    kuv::options().game_folder = temp.path().string();
    std::strcpy(AdvSaveFolderPath, (temp.path() / "save").c_str());
    adv::os::set_save_folder(AdvSaveFolderPath);
    return temp.path();
  }();
  return folder;
}
inline std::filesystem::path SharedSaveFolder() { return SharedGameFolder() / "save"; }

inline void PutFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}
inline std::string GetFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace advtest
