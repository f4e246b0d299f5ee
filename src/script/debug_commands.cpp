// Group 0x0f: the commands for the people who write and test a game: trace output, a message
// box, the window title, the value-stack depth and the frame register, the platform's debug
// window, a dump of the interpreter state and a switch that marks every file as seen.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/context.h"
#include "core/identity.h"
#include "core/task_data.h"
#include "os/message_box.h"
#include "platform/debug.h"
#include "platform/list.h"
#include "platform/log.h"
#include "platform/memory.h"
#include "platform/window.h"
#include "save/save_buffer.h"
#include "save/save_files.h"
#include "script/call_records.h"
#include "script/command.h"
#include "script/debug_output.h"
#include "script/operands.h"
#include "script/value_stack.h"
#include "text/markup.h"

namespace {

// A text operand's text, at most MAX_BYTES bytes.
std::string OperandText(AdvContext* c, uint32_t operand, size_t max_bytes) {
  std::string buffer(4 + max_bytes + 1, '\0');
  AdvGetText(c, buffer.data(), operand, buffer.size());
  return std::string(buffer.c_str() + 4);
}

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

// The text of one conversion at format[i] == '%' using VALUE; sets *length to the characters it
// spans. Returns false for a "%" that is not a conversion (it then uses no value).
bool Conversion(AdvContext* c, const std::string& format, size_t i, int32_t value, std::string* out,
                size_t* length) {
  const char kind = i + 1 < format.size() ? format[i + 1] : '\0';
  char text[32];
  switch (kind) {
    case 'd':
    case 'D':
      std::snprintf(text, sizeof text, "%d", value);
      *out = text;
      *length = 2;
      return true;
    case 'x':
    case 'X':
      std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(value));
      *out = text;
      *length = 2;
      return true;
    case 't':
    case 'T':
      *out = OperandText(c, static_cast<uint32_t>(value), 519);
      *length = 2;
      return true;
    case 'f':
    case 'F': {
      char name[32];
      AdvGetFileName(c, name, static_cast<uint32_t>(value), false);
      name[31] = 0;
      *out = name;
      *length = 2;
      return true;
    }
    default:
      break;
  }
  if (!IsDigit(kind)) return false;
  // "%" digits "d": the conversion text is at most 15 characters ("%", 13 digits, "d").
  size_t end = i + 1;
  while (end < format.size() && IsDigit(format[end])) ++end;
  if (end >= format.size() || format[end] != 'd' || end + 1 - i > 15) return false;
  const bool zeros = format[i + 1] == '0';
  // A width past the line's limit could never be written: it is capped there, and the piece then
  // ends the line as any piece that is too long does.
  unsigned long width = 0;
  for (size_t k = i + 1; k < end; ++k) {
    width = width * 10 + static_cast<unsigned long>(format[k] - '0');
    if (width > ADV_DEBUG_OUTPUT_LIMIT) width = ADV_DEBUG_OUTPUT_LIMIT;
  }
  std::snprintf(text, sizeof text, "%d", value);
  std::string digits = text;
  std::string padded;
  if (digits.size() < width) {
    const size_t fill = width - digits.size();
    if (zeros) {
      const bool negative = value < 0;
      padded = (negative ? "-" : "") + std::string(fill, '0') + (negative ? digits.substr(1) : digits);
    } else {
      padded = std::string(fill, ' ') + digits;
    }
  } else {
    padded = digits;
  }
  *out = padded;
  *length = end + 1 - i;
  return true;
}

}  // namespace

std::string AdvDebugFormat(AdvContext* c, uint32_t format_operand, const int32_t (&values)[ADV_DEBUG_VALUES]) {
  const std::string format = OperandText(c, format_operand, 519);
  std::string out;
  int next = 0;
  size_t i = 0;
  while (i < format.size()) {
    std::string piece;
    size_t length = 0;
    if (format[i] != '%') {
      const size_t stop = format.find('%', i);
      length = (stop == std::string::npos ? format.size() : stop) - i;
      piece = format.substr(i, length);
    } else {
      // Past the seventh value the conversions read 0.
      const int32_t value = next < ADV_DEBUG_VALUES ? values[next] : 0;
      if (Conversion(c, format, i, value, &piece, &length)) {
        ++next;
      } else {
        // Nothing inserted, no value taken: the "%" and the character after it are skipped.
        i += i + 1 < format.size() ? 2 : 1;
        continue;
      }
    }
    if (out.size() + piece.size() >= ADV_DEBUG_OUTPUT_LIMIT) {
      KuvDebugPrintf(KUV_LOG_ERROR, 0, "Error AdvDebugOutputCore szOut over size");
      break;
    }
    out += piece;
    i += length;
  }
  return out;
}

void AdvDebugOutputCore(AdvContext* c, int level) {
  AdvArgs args(c);
  const uint32_t format = static_cast<uint32_t>(args.Int());
  int32_t values[ADV_DEBUG_VALUES];
  for (int32_t& v : values) v = args.Int();
  if (!KuvDebugIs()) return;
  const std::string line = AdvDebugFormat(c, format, values);
  KuvDebugPrintf(level, 0, "%s", line.c_str());
}

std::string AdvWindowTitleCompose(AdvContext* c, uint32_t text_operand, int32_t mode, std::string* expanded) {
  if (expanded) expanded->clear();
  if (text_operand == ADV_OPERAND_NONE) return std::string(AdvProductName, strnlen(AdvProductName, ADV_NAME_SIZE));
  const std::string text = OperandText(c, text_operand, 259);
  char buffer[ADV_TEXT_BUFFER_SIZE];
  AdvTextExpand(c, buffer, text.c_str());
  buffer[ADV_TEXT_BUFFER_SIZE - 1] = 0;
  const std::string shown = buffer;
  if (expanded) *expanded = shown;
  if (mode == 1) return shown;
  return std::string(AdvProductName, strnlen(AdvProductName, ADV_NAME_SIZE)) + " - " + shown;
}

namespace {

int CmdDebugPrint(AdvContext* c) {
  const uint32_t operand = static_cast<uint32_t>(AdvArgs(c).Int());
  if (!KuvDebugIs()) return 1;
  const std::string text = OperandText(c, operand, 520);
  KuvDebugPrintf(KUV_LOG_NOTICE, 0, "%s", text.c_str());
  return 1;
}

int CmdMessageBox(AdvContext* c) {
  AdvText text = AdvArgs(c).Text();
  adv::os::message_box(text.text.c_str(), "messagebox", adv::os::MB_TOPMOST);
  return 1;
}

int CmdSetWindowText(AdvContext* c) {
  AdvArgs args(c);
  const uint32_t operand = static_cast<uint32_t>(args.Int());
  const int32_t mode = args.Int();
  if (KuvDebugIs()) {
    std::string expanded;
    const std::string title = AdvWindowTitleCompose(c, operand, mode, &expanded);
    if (operand != ADV_OPERAND_NONE) {
      const int allocations = KuvGetAllocCount();
      KuvDebugPrintf(KUV_LOG_NOTICE, 0, "-- %s -- / mem_cnt=%d", expanded.c_str(), allocations);
      KuvDebugPrintf(KUV_LOG_ERROR, 0, "-- %s -- / mem_cnt=%d", expanded.c_str(), allocations);
    }
    KuvWindowSetTitle(title.c_str());
    KuvDebugPrintf(KUV_LOG_TRACE, 0, "set_window_text %s", title.c_str());
  }
  c->beginSkip = 0;
  c->beginSkipBits = 0;
  // A load of this save point resumes right after the command.
  AdvSavePointTake(c, c->vm.scriptPoint);
  AdvHistorySave(c);
  return 1;
}

int CmdAccessFill(AdvContext*) {
  AdvTaskData* data = AdvTaskDataGet();
  if (data && data->tables.lpAccessFlags) {
    std::memset(data->tables.lpAccessFlags, 0xFF, data->tables.dwAccessFlagsSize);
  }
  return 1;
}

int CmdDebugPrintf(AdvContext* c) {
  AdvDebugOutputCore(c, KUV_LOG_NOTICE);
  return 1;
}

int CmdDebugWindowSetState(AdvContext* c) {
  const int32_t state = AdvArgs(c).Int();
  const int old = KuvDebugWindowGetState();
  KuvDebugWindowSetState(state);
  AdvSetResult(c, old);
  return 1;
}

int CmdDebugWindowGetState(AdvContext* c) {
  AdvSetResult(c, KuvDebugWindowGetState());
  return 1;
}

int CmdGetEbp(AdvContext* c) {
  AdvSetResult(c, c->ebp);
  return 1;
}

int CmdSetEbp(AdvContext* c) {
  c->ebp = AdvArgs(c).Int();
  return 1;
}

int CmdGetStackPoint(AdvContext* c) {
  AdvSetResult(c, c->stackDepth);
  return 1;
}

int CmdSetStackPoint(AdvContext* c) {
  const int32_t depth = AdvArgs(c).Int();
  // A depth outside the stack is refused: the depth stays as it was.
  if (depth >= 0 && depth <= ADV_VALUE_STACK_SIZE) c->stackDepth = depth;
  return 1;
}

// The call records in the order ret takes them: thread frames first, then the data entries.
void LogRetStack(AdvContext* c) {
  if (!c->retStack) return;
  const int tags[] = {ADV_TAG_THREAD_FRAME, ADV_TAG_DATA_ENTRY};
  int count = 0;
  for (int tag : tags) count += KuvListGetDataCount(c->retStack, tag);
  int position = 0;
  for (int tag : tags) {
    const int n = KuvListGetDataCount(c->retStack, tag);
    for (int i = 0; i < n; ++i) {
      const auto* entry = static_cast<const DataEntry*>(KuvListGetData(c->retStack, tag, i));
      ++position;
      if (!entry) continue;
      KuvDebugPrintf(KUV_LOG_TRACE, 0, "ret stack %08x %d/%d", entry->dwReturnPoint, position, count);
    }
  }
}

int CmdDebugBreak(AdvContext* c) {
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "-- debug_break --");
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "scrpt point: 0x%X", c->vm.scriptPoint);
  const int32_t depth = c->stackDepth;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "stack point: 0x%X (%d / MAX 64)", static_cast<unsigned>(depth), depth);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "ebp : 0x%08X (%d)", static_cast<unsigned>(c->ebp), c->ebp);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "btn dwInvalidTime=%d", static_cast<int>(c->buttons.dwInvalidTime));
  for (int i = 0; i < ADV_SYSTEM_BUTTONS; ++i) {
    KuvDebugPrintf(KUV_LOG_TRACE, 0, "btn [%d] bInit=%d / bEnable=%d", i, c->systemButtons[i].bSet,
                   c->systemButtons[i].bEnable);
  }
  // The depth is kept within the stack; a damaged one is clamped so nothing outside is read.
  const int32_t top = depth < 0 ? 0 : (depth > ADV_VALUE_STACK_SIZE ? ADV_VALUE_STACK_SIZE : depth);
  for (int32_t i = top - 1; i >= 0; --i) {
    const int32_t v = c->valueStack[i];
    KuvDebugPrintf(KUV_LOG_TRACE, 0, "stack -- %d[%d (0x%08X)] --", i, v, static_cast<unsigned>(v));
  }
  LogRetStack(c);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "-----------------");
  return 1;
}

int CmdDebugNop(AdvContext*) { return 1; }

const AdvCommandEntry kCommands[] = {
    {0x0f0000, "debug_print", CmdDebugPrint},
    {0x0f0001, "messagebox", CmdMessageBox},
    {0x0f0002, "set_window_text", CmdSetWindowText},
    {0x0f0003, "access_fill", CmdAccessFill},
    {0x0f0004, "debug_printf", CmdDebugPrintf},
    {0x0f0005, "debug_window_set_state", CmdDebugWindowSetState},
    {0x0f0006, "debug_window_get_state", CmdDebugWindowGetState},
    {0x0f0007, "get_ebp", CmdGetEbp},
    {0x0f0008, "get_stack_point", CmdGetStackPoint},
    {0x0f0009, "set_stack_point", CmdSetStackPoint},
    {0x0f000a, "debug_break", CmdDebugBreak},
    {0x0f000b, "set_ebp", CmdSetEbp},
    {0x0f000c, "get_stack_point2", CmdGetStackPoint},
    {0x0f000d, "debug_nop", CmdDebugNop},
};
const AdvCommandRegistration kRegistration(kCommands);

}  // namespace
