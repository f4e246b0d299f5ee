// The text syntax of the assembler (see tools/advasm/README.md): one instruction or directive
// per line, labels, comments; assembled into an advasm::Program.
#pragma once
#include <filesystem>
#include <string_view>

#include "advasm/program.h"

namespace advasm {

// Assembles source text; `file_name` appears in error messages. Throws Error with the message
// "FILE:LINE: reason" on the first mistake.
Program AssembleSource(std::string_view source, std::string_view file_name);

// Reads and assembles a source file.
Program AssembleFile(const std::filesystem::path& path);

}  // namespace advasm
