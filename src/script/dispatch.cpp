/*
 * Collects the command entries that static registration objects hand in, then turns them once into
 * per-group handler arrays that AdvGroupTable points into. The build sizes the arrays from the
 * command table, installs the entries that match it, and only then publishes pointers and lengths.
 * Handler lookups read the published table, so before AdvGroupTableBuild they find nothing, and
 * families registered after it are not installed. A replacement writes into the same arrays, so
 * later lookups see it.
 */
#include "script/dispatch.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "platform/log.h"
#include "script/command_table.h"

AdvGroup AdvGroupTable[ADV_GROUP_SLOTS];

namespace {

// Keeps a pointer to the registering file's array, not a copy, so that array must still exist when
// Build runs.
struct Family {
  const AdvCommandEntry* entries;
  size_t count;
};

// Registered before main by static objects: a function-local list has no start-up order issue.
std::vector<Family>& Registry() {
  static std::vector<Family> families;
  return families;
}

// The handler arrays of the 24 groups; they live as long as the program.
std::vector<AdvCommandHandler>& GroupArray(uint32_t group) {
  static std::vector<AdvCommandHandler> arrays[ADV_GROUP_SLOTS];
  return arrays[group];
}

// Sizes every group's array from the command table: its highest number + 1, and one closing
// empty entry.
void LayOutGroups() {
  for (uint32_t group = ADV_COMMAND_GROUP_FIRST; group < ADV_GROUP_SLOTS; ++group) {
    uint32_t length = AdvCommandGroupLength(group);
    if (length == 0) continue;
    // The arrays must not be resized after Build publishes their data pointers, or AdvGroupTable
    // would dangle.
    GroupArray(group).assign(length + 1, nullptr);
  }
}

// Code 0x120085 splits into group 0x12 (18) and number 0x85 (133). If two entries share a code,
// the one installed last wins.
void Install(const AdvCommandEntry& entry) {
  const AdvCommandInfo* info = AdvCommandFindByCode(entry.code);
  uint32_t group = entry.code >> 16;
  if (!info || group >= ADV_GROUP_SLOTS || std::strcmp(info->name, entry.name) != 0) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "command table mismatch: 0x%06X %s", entry.code, entry.name);
    return;
  }
  std::vector<AdvCommandHandler>& array = GroupArray(group);
  uint32_t number = entry.code & 0xFFFF;
  // The + 1 keeps the closing entry out of reach, so it stays null.
  if (number + 1 < array.size()) array[number] = entry.handler;
}

void Build() {
  LayOutGroups();
  for (const Family& family : Registry())
    for (size_t i = 0; i < family.count; ++i) Install(family.entries[i]);
  for (uint32_t group = 0; group < ADV_GROUP_SLOTS; ++group) {
    std::vector<AdvCommandHandler>& array = GroupArray(group);
    AdvGroupTable[group] = {array.empty() ? nullptr : array.data(),
                            static_cast<uint32_t>(array.size())};
  }
}

}  // namespace

AdvCommandRegistration::AdvCommandRegistration(const AdvCommandEntry* entries, size_t count) {
  Registry().push_back({entries, count});
}

void AdvGroupTableBuild() {
  static std::once_flag once;
  std::call_once(once, Build);
}

const AdvCommandHandler* AdvCommandSlot(uint32_t code) {
  const uint32_t group = code >> 16;
  if (group >= ADV_GROUP_SLOTS) return nullptr;
  const AdvGroup& g = AdvGroupTable[group];
  const uint32_t number = code & 0xFFFF;
  return g.handlers && number < g.count ? &g.handlers[number] : nullptr;
}

AdvCommandHandler AdvCommandFind(uint32_t code) {
  const AdvCommandHandler* slot = AdvCommandSlot(code);
  return slot ? *slot : nullptr;
}

const char* AdvCommandName(uint32_t code) {
  const AdvCommandInfo* info = AdvCommandFindByCode(code);
  return info ? info->name : nullptr;
}

AdvCommandHandler AdvCommandReplace(uint32_t code, AdvCommandHandler handler) {
  AdvGroupTableBuild();
  uint32_t group = code >> 16;
  if (group >= ADV_GROUP_SLOTS) return nullptr;
  std::vector<AdvCommandHandler>& array = GroupArray(group);
  uint32_t number = code & 0xFFFF;
  // This also refuses a group without an array, whose size is 0.
  if (number + 1 >= array.size()) return nullptr;
  AdvCommandHandler previous = array[number];
  array[number] = handler;
  return previous;
}
