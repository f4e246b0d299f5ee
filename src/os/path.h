// Windows-style paths on a POSIX file system. API paths are CP932 with "\" or "/" separators; on
// disk they are UTF-8 with "/". Windows file names match without regard to ASCII case, so a
// component that does not exist as spelled is looked up case-insensitively in its folder.
#pragma once
#include <string>
#include <string_view>

namespace adv::os {

// The UTF-8 disk path of a CP932 path: converted, separators made "/", and every component that
// does not exist as spelled replaced by the one entry of its folder that matches it (ignoring
// ASCII case, and also matching a disk name stored as raw CP932). Components that match nothing
// are kept as converted, so the result also names files about to be created. A relative path
// stays relative to the current folder.
std::string disk_path(std::string_view cp932_path);

// Finds NAME (one CP932 component) in the UTF-8 folder FOLDER as disk_path does; on success
// *found is the disk name of the entry (not the whole path).
bool find_in_folder(const std::string& folder, std::string_view name, std::string* found);

// True when the path is absolute: "/" first, or a Windows drive ("C:\"), which never exists here.
bool is_absolute_path(std::string_view cp932_path);

// True when NAME is the absolute POSIX path PATH part for part, byte for byte ("\" and "/" alike,
// empty and "." parts dropped); a path with a ".." part never is.
bool same_absolute_path(std::string_view cp932_name, std::string_view cp932_path);
// The UTF-8 disk path of an absolute CP932 path as it is spelled (no case folding, "/" between
// the parts).
std::string exact_disk_path(std::string_view cp932_path);

}  // namespace adv::os
