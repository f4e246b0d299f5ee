// Opening the platform library that the runner binds its platform calls to.
#pragma once
#include <string>

namespace adv {

// Opens FOLDER/dll/libkuv.so; on failure fills *error and returns false.
bool platform_library_open(const std::string& folder, std::string* error);
void platform_library_close();

}  // namespace adv
