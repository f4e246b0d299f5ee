// The path the player chose in the last file dialog: the one place outside the game and save
// folders that the file service reads and writes (platform/file_dialog.h).
#pragma once
#include <string>

namespace kuv {

// The UTF-8 disk path of the chosen file when the CP932 NAME names it exactly, else "".
std::string file_dialog_granted(const std::string& cp932_name);
// Forgets the chosen path (KuvInit, KuvUninit).
void file_dialog_reset();

}  // namespace kuv
