// advasm SOURCE -o FOLDER: assembles a script source into the five files of a compiled game.
#include <cstdio>
#include <cstring>
#include <string>

#include "advasm/source.h"

namespace {

void Usage(FILE* out) {
  std::fputs(
      "usage: advasm SOURCE -o FOLDER\n"
      "Assembles SOURCE into FOLDER/Script.src, Text.dat, File.dat, Point.dat and Mem.dat.\n"
      "On an error nothing is written and the error names the file, the line and the reason.\n",
      out);
}

}  // namespace

int main(int argc, char** argv) {
  const char* source = nullptr;
  const char* folder = nullptr;
  for (int i = 1; i < argc; ++i) {
    // Arguments are read left to right, so help wins only over mistakes that come after it: "a b
    // -h" already ends with 2 at b.
    if (!std::strcmp(argv[i], "-h") || !std::strcmp(argv[i], "--help")) {
      Usage(stdout);
      return 0;
    }
    if (!std::strcmp(argv[i], "-o")) {
      if (i + 1 >= argc || folder) {
        Usage(stderr);
        return 2;
      }
      // The word after -o is taken as it stands, even with a leading dash.
      folder = argv[++i];
    } else if (argv[i][0] == '-' || source) {
      std::fprintf(stderr, "advasm: unexpected argument %s\n", argv[i]);
      Usage(stderr);
      return 2;
    } else {
      source = argv[i];
    }
  }
  if (!source || !folder) {
    Usage(stderr);
    return 2;
  }
  try {
    // The source is assembled whole before write is called, so an Error from assembling skips the
    // write. Exit code 1 stands for such errors, 2 for a wrong command line.
    advasm::AssembleFile(source).write(folder);
  } catch (const advasm::Error& e) {
    std::fprintf(stderr, "advasm: %s\n", e.what());
    return 1;
  }
  return 0;
}
