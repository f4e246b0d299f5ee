// The one game folder of this test program: the platform's file service keeps the first game
// folder it sees, so every test that reads through it shares this one.
#pragma once
#include <filesystem>

namespace sysdata_test {

// Created on first use, configured as the platform's and the OS layer's game folder (boxes
// answered headless), removed at exit.
const std::filesystem::path& GameFolder();

}  // namespace sysdata_test
