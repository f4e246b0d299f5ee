// The engine's INI scanner: section and key from the front of the input, the rest as the text.
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "util/ini_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  fuzz::Input in(data, size);
  const size_t capacity = 1 + in.u8() % 64 * 8;
  const std::string section = in.text(64);
  const std::string key = in.text(64);
  // The scanner needs no closing NUL: the text is a copy of exactly its bytes.
  const std::string text(reinterpret_cast<const char*>(in.rest()), in.rest_size());
  const char* bytes = text.empty() ? "" : text.data();
  (void)AdvIniFindSection(section.c_str(), bytes, text.size());
  std::string value(capacity, '\x7f');
  if (AdvIniFindValueInText(value.data(), capacity, section.c_str(), key.c_str(), bytes, text.size())) {
    AdvIniTrimTrailing(value.data());
    AdvIniUnquote(value.data());
  }
  return 0;
}
