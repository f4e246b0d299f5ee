// Text expansion: the player-name mark and the variable marks of a message.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/context.h"
#include "text/markup.h"
#include "text/markup_scan.h"

using namespace adv_markup;

namespace {

// Copies a message into a bounded buffer, replacing "/n" with the player's name and marks such as
// "&m[12]" with the memory word they name. AdvTextExpand fills an environment from the context and
// passes it to AdvTextExpandEx, which walks the source and sends each piece through Output. Output
// keeps one byte back for the terminator and, once a piece does not fit, refuses all later ones;
// the walk then ends and Finish closes the text.
class Output {
 public:
  Output(char* data, size_t capacity) : data_(data), limit_(capacity - 1) {}
  // Appends whole or not at all, so that a full buffer never ends inside a character.
  bool Put(const char* bytes, size_t n) {
    if (full_ || size_ + n > limit_) {
      full_ = true;
      return false;
    }
    std::memcpy(data_ + size_, bytes, n);
    size_ += n;
    return true;
  }
  bool full() const { return full_; }
  size_t Finish() {
    data_[size_] = 0;
    return size_;
  }

 private:
  char* data_;
  size_t limit_;
  size_t size_ = 0;
  bool full_ = false;
};

// The value in full-width digits, with the full-width minus first when negative.
void PutFullWidth(Output& out, int32_t value) {
  // 64 bits wide, so that negating the lowest int32 value cannot overflow.
  int64_t v = value;
  if (v < 0) {
    out.Put("\x81\x7C", 2);
    v = -v;
  }
  char digits[24];
  int n = 0;
  do {
    digits[n++] = static_cast<char>(v % 10);
    v /= 10;
  } while (v > 0);
  while (n > 0) {
    // 0x82 0x4F is the full-width zero. Digits were stored lowest first and are read back from the
    // end: -25 gives 81 7C, 82 51, 82 54.
    const char ch[2] = {'\x82', static_cast<char>(0x4F + digits[--n])};
    out.Put(ch, 2);
  }
}

// The memory word a variable mark "&K[N]" names, or false when it names none.
bool MarkValue(const AdvExpandEnv& env, const char* p, int32_t* value) {
  const int32_t* table = nullptr;
  int32_t size = 0;
  switch (p[1]) {
    case 'f': table = env.systemMemory; size = env.systemMemorySize; break;
    case 'm': table = env.userMemory; size = env.userMemorySize; break;
    case 't': table = env.tempMemory; size = env.tempMemorySize; break;
    default: return false;
  }
  if (p[2] != '[' || !table) return false;
  const long n = std::strtol(p + 3, nullptr, 10);
  // An index outside the table is no mark, so the caller copies the "&" as plain text.
  if (n < 0 || n >= size) return false;
  *value = table[n];
  return true;
}

}  // namespace

size_t AdvTextExpandEx(const AdvExpandEnv& env, char* destination, size_t capacity, const char* source) {
  if (!destination || capacity == 0) return 0;
  Output out(destination, capacity);
  for (const char* p = source ? source : ""; *p && !out.full();) {
    if (p[0] == '/' && p[1] == 'n') {
      // The stored length is held between 0 and the buffer's capacity, and strnlen stops sooner at
      // a terminator.
      const int32_t length = std::clamp(env.playerNameLength, 0, std::max(env.playerNameCapacity, 0));
      if (env.playerName) out.Put(env.playerName, strnlen(env.playerName, static_cast<size_t>(length)));
      p += 2;
      continue;
    }
    if (p[0] == '&') {
      const char* close = std::strchr(p, ']');
      int32_t value = 0;
      if (close && MarkValue(env, p, &value)) {
        PutFullWidth(out, value);
        p = close + 1;
        continue;
      }
      out.Put(p, 1);  // not a mark this system knows: copied as it stands
      ++p;
      continue;
    }
    // A tag is copied whole, so nothing inside it is expanded.
    if (p[0] == '<') {
      const char* end = AfterTagEnd(p);
      out.Put(p, static_cast<size_t>(end - p));
      p = end;
      continue;
    }
    const TextUnit unit = ReadUnit(p);
    // A backslash is copied alone, so the byte after it is read afresh and may begin a mark.
    const size_t n = IsFullWidth(unit) ? unit.bytes : 1;
    out.Put(p, n);
    p += n;
  }
  return out.Finish();
}

// The destination must hold ADV_TEXT_BUFFER_SIZE bytes. Without a context the environment keeps
// its defaults.
size_t AdvTextExpand(AdvContext* context, char* destination, const char* source) {
  AdvExpandEnv env;
  if (context) {
    env.playerName = context->playerName.szName;
    env.playerNameLength = context->playerName.lNameLength;
    env.playerNameCapacity = static_cast<int32_t>(sizeof context->playerName.szName);
    env.systemMemory = context->systemMemory;
    env.systemMemorySize = ADV_SYSTEM_MEMORY_SIZE;
    env.userMemory = context->userMemory;
    env.userMemorySize = ADV_USER_MEMORY_SIZE;
    env.tempMemory = context->tempMemory;
    env.tempMemorySize = ADV_TEMP_MEMORY_SIZE;
  }
  return AdvTextExpandEx(env, destination, ADV_TEXT_BUFFER_SIZE, source);
}
