/*
 * Turns values from the script's value stack into typed arguments. Each method pops exactly one
 * value, so a handler must call them in the script's argument order.
 */
#include "script/command.h"

#include <cstring>

#include "core/context.h"
#include "script/operands.h"
#include "script/value_stack.h"

int32_t AdvArgs::Int() { return AdvStackPop(context_); }

AdvText AdvArgs::Text() {
  // A text of Text.dat or a string variable fits in this many bytes with its number.
  static thread_local char buffer[4 + 8192];
  uint32_t value = static_cast<uint32_t>(AdvStackPop(context_));
  AdvGetText(context_, buffer, value, sizeof buffer);
  AdvText text;
  // The number fills the first 4 bytes and the text follows. The text is copied out, so the next
  // call may reuse the buffer.
  std::memcpy(&text.number, buffer, 4);
  text.text = buffer + 4;
  return text;
}

AdvFileName AdvArgs::FileName(bool mark) {
  AdvFileName name;
  AdvGetFileName(context_, name.name, static_cast<uint32_t>(AdvStackPop(context_)), mark);
  return name;
}

uint32_t AdvArgs::Label(bool* valid) {
  uint32_t n = static_cast<uint32_t>(AdvStackPop(context_));
  bool ok = AdvPointValid(&context_->tables, n);
  if (valid) *valid = ok;
  return ok ? AdvPointOffset(&context_->tables, n) : 0;
}
