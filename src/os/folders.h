// Folders: the module folder, Windows special folders mapped to their Linux counterparts, the save
// folder the engine resolved, and the kind of drive a folder is on. Paths are CP932 (characters
// without a CP932 form read as "?"), absolute, with "/" separators and no closing separator.
#pragma once
#include <string>

namespace adv::os {

// The game folder plays the part of the executable's folder.
std::string module_folder();
// The executable's path as Windows reports it: the module folder, "/", the program's file name.
std::string module_file_name();

// SHGetSpecialFolderPathA by CSIDL:
//   5  Documents            $XDG_DATA_HOME   (default ~/.local/share)
//   26 Application Data     $XDG_CONFIG_HOME (default ~/.config)
//   35 common app data      /etc
//   36 the Windows folder   /usr
//   38 program files        /opt
// Others (and a missing home folder) fail.
enum : int { CSIDL_PERSONAL = 5, CSIDL_APPDATA = 26, CSIDL_COMMON_APPDATA = 35, CSIDL_WINDOWS = 36,
             CSIDL_PROGRAM_FILES = 38 };
bool special_folder(int csidl, std::string* path);

// True when the folder lies under /usr, /opt or /etc ("a system folder").
bool is_under_system_folder(const char* folder);

// GetDriveTypeA for a folder: 5 (a disc) when it is on a read-only file system, 1 when it does not
// exist, 3 (a fixed drive) otherwise.
enum : int { DRIVE_NO_ROOT_DIR = 1, DRIVE_FIXED = 3, DRIVE_REMOTE = 4, DRIVE_CDROM = 5 };
int drive_type(const char* folder);
// True when this user can create a file in the folder (tried with an unnamed file, which leaves
// nothing behind; where the file system cannot make one, the kernel's access check decides). Not
// the mode bits: a read-only file system, another owner's folder, an ACL all count.
bool can_create_file_in(const char* folder);

// The save folder, once the engine has resolved it (empty before). The platform's file service
// lets reading reach it.
void set_save_folder(const char* path);
std::string save_folder();

}  // namespace adv::os
