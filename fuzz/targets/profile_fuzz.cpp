// The profile functions over any INI file: reads of a named value, the section list and a
// section's key list into buffers of several sizes, the integer read, then a write of a value
// and of a deletion into a copy of the file, read back.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "os/profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  fuzz::Input in(data, size);
  const uint32_t capacity = 1 + in.u8() % 32 * 4;
  const uint8_t mode = in.u8();
  const std::string section = in.text(48);
  const std::string key = in.text(48);
  const std::string file = (fuzz::ScratchFolder() / "fuzz.ini").string();
  if (!fuzz::WriteFile(file, in.rest(), in.rest_size())) return 0;
  std::vector<char> buffer(capacity + 1);
  for (uint32_t n : {capacity, 1u, 2u}) {
    adv::os::get_private_profile_string(section.c_str(), key.c_str(), "dflt", buffer.data(), n, file.c_str());
    adv::os::get_private_profile_string(nullptr, nullptr, nullptr, buffer.data(), n, file.c_str());
    adv::os::get_private_profile_string(section.c_str(), nullptr, "", buffer.data(), n, file.c_str());
  }
  (void)adv::os::get_private_profile_int(section.c_str(), key.c_str(), -7, file.c_str());
  if (mode & 1) adv::os::write_private_profile_string(section.c_str(), key.c_str(), "v a l", file.c_str());
  if (mode & 2) adv::os::write_private_profile_string(section.c_str(), key.c_str(), nullptr, file.c_str());
  if (mode & 4) adv::os::write_private_profile_string(section.c_str(), nullptr, nullptr, file.c_str());
  if (mode & 7)
    adv::os::get_private_profile_string(section.c_str(), key.c_str(), "", buffer.data(), capacity, file.c_str());
  return 0;
}
