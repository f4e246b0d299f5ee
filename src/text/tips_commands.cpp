// The tips-link commands of group 0x02: the labels, the recorded links of the page and their
// colours.
#include <algorithm>
#include <cstring>

#include "core/context.h"
#include "core/sjis_text.h"
#include "platform/font.h"
#include "platform/log.h"
#include "script/command.h"
#include "script/value_stack.h"
#include "text/tips_link.h"
#include "util/sjis.h"

namespace {

// Script commands that read and manage the table of tips links held in the context. Handlers take
// their operands through AdvArgs and work on context->tips, and most hand a value back with
// AdvSetResult, separately from their own return code. The next index bounds the count and the
// search, while reading by number reaches the whole table. Entering and leaving are steered by a
// pair of permission flags that the reset and stop commands set in opposite ways.
constexpr uint32_t kStringVariableBit = 0x10000000;

// A marked operand carries the variable's number in its other bits: 0x10000005 means string
// variable 5.
bool IsStringVariable(uint32_t operand) { return (operand & kStringVariableBit) != 0; }

// Entry N, or null for a number outside the table.
AdvTipsEntry* Entry(AdvContext* context, int32_t n) {
  return n >= 0 && n < ADV_TIPS_ENTRIES ? &context->tips.entries[n] : nullptr;
}

// Limits the index to a real entry, so that even an index equal to the table size can be used as a
// subscript.
int32_t NextIndex(const AdvTipsState& tips) { return std::clamp(tips.lNextIndex, 0, ADV_TIPS_ENTRIES - 1); }

void ClearEntries(AdvTipsState& tips) { std::memset(tips.entries, 0, sizeof tips.entries); }

// The script's result and the handler's return code are separate: tips_get_str passes 0 for both,
// tips_search passes -1 and 1.
int TypeError(AdvContext* context, const AdvSjisText& line, int32_t result, int ret) {
  KuvDebugPrintf(KUV_LOG_ERROR, 0, "%s", line.c_str());
  AdvSetResult(context, result);
  return ret;
}

int CmdTipsSetLabel(AdvContext* context) {
  AdvArgs args(context);
  AdvTipsState& tips = context->tips;
  tips.dwEnterLabel = args.Label();
  tips.dwLeaveLabel = args.Label();
  // Only the entries are wiped; the next index, flags and colours keep their values.
  ClearEntries(tips);
  return 1;
}

int CmdTipsGetCount(AdvContext* context) {
  const int32_t index = context->tips.lNextIndex;
  // Entry 0 is left out of the count: a next index of 4 gives 3, while 0 and 1 both give 0.
  AdvSetResult(context, index > 0 ? index - 1 : 0);
  return 1;
}

// Any part other than 0 or 1 falls through to szPart2, so the caller has to check the range first.
const char* Part(const AdvTipsEntry& e, int32_t part) {
  return part == 0 ? e.szText : part == 1 ? e.szPart1 : e.szPart2;
}

int CmdTipsGetStr(AdvContext* context) {
  AdvArgs args(context);
  const int32_t n = args.Int();
  const uint32_t variable = static_cast<uint32_t>(args.Int());
  const int32_t part = args.Int();
  if (!IsStringVariable(variable)) {
    static const AdvSjisText kNotString(u8"tips_get_str : string型以外の型を指定しました。");
    return TypeError(context, kNotString, 0, 0);
  }
  if (part < 0 || part > 2) {
    static const AdvSjisText kBadPart(u8"tips_get_str : [%d]バッファ指定ミス");
    KuvDebugPrintf(KUV_LOG_ERROR, 0, kBadPart.c_str(), part);
    AdvSetResult(context, 0);
    return 0;
  }
  const AdvTipsEntry* e = Entry(context, n);
  // A number outside the table gives result 0 and leaves the script's variable untouched, but the
  // handler still returns 1, unlike for a wrong type or part.
  if (!e) {
    AdvSetResult(context, 0);
    return 1;
  }
  const char* text = Part(*e, part);
  char* destination = AdvGetVarString(context, variable & ~kStringVariableBit);
  AdvSjisCopyCut(destination, ADV_STRING_VARIABLE_SIZE, text, ADV_TIPS_TEXT_SIZE - 1);
  // On success the script gets the entry's id as the result, and the text itself through the
  // variable.
  AdvSetResult(context, e->lId);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "tips_get_str %s", destination);
  return 1;
}

// The end size or line height with the room the current font effect's edge takes.
int32_t WithEffect(int32_t value) {
  // Uses the effect set at the time of the query, not the one stored in the entry. A value of 20
  // becomes 22 under effect 1 or 2 and 24 under effect 3; an effect outside 0 to 3 gives 0 instead
  // of the plain value.
  switch (KuvFontGetEffect()) {
    case 0: return value;
    case 1:
    case 2: return value + 2;
    case 3: return value + 4;
    default: return 0;
  }
}

// Numbers 0 to 11 and 18 to 20 come from the entry, 12 to 17 from the message window as it is now.
// An unknown number gives 0, which a script can't tell from a field that holds 0.
int32_t Field(const AdvContext* context, const AdvTipsEntry& e, int32_t field) {
  const AdvTextWindow& w = context->textWindow;
  switch (field) {
    case 0: return e.lId;
    case 1: return e.lX1;
    case 2: return e.lY1;
    case 3: return e.lEndX1;
    case 4: return e.lBottom1;
    case 5: return e.lX2;
    case 6: return e.lY2;
    case 7: return e.lEndX2;
    case 8: return e.lBottom2;
    case 9: return e.bWrapped ? 1 : 0;
    case 10: return WithEffect(e.lEndFontSize);
    case 11: return WithEffect(e.lEndLineHeight);
    case 12: return w.lFontSize;
    case 13: return w.lX;
    case 14: return w.lY;
    case 15: return w.lNameX;
    case 16: return w.lNameY;
    case 17: return w.lRubySize;
    case 18: return e.lFontType;
    case 19: return e.lFontSize;
    case 20: return e.lFontEffect;
    default: return 0;
  }
}

int CmdTipsGetParam(AdvContext* context) {
  AdvArgs args(context);
  const int32_t n = args.Int();
  const int32_t field = args.Int();
  const AdvTipsEntry* e = Entry(context, n);
  // Without a valid entry even the window fields read as 0.
  AdvSetResult(context, e ? Field(context, *e, field) : 0);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "tips_get_param %d %d", n, field);
  return 1;
}

int CmdTipsReset(AdvContext* context) {
  AdvTipsState& tips = context->tips;
  const int32_t index = tips.lNextIndex;
  // Clears just the entry at the next index and entry 0. The others keep their contents: with the
  // index at 0 the count and search no longer see them, but tips_get_str and tips_get_param still
  // can.
  tips.entries[NextIndex(tips)] = AdvTipsEntry{};
  tips.entries[0] = AdvTipsEntry{};
  tips.lNextIndex = 0;
  // Entering is permitted and leaving is not, the reverse of what tips_stop sets.
  tips.bEnterAllowed = 1;
  tips.bLeaveAllowed = 0;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "tips_reset %d", index);
  return 1;
}

int CmdTipsSearch(AdvContext* context) {
  const uint32_t operand = static_cast<uint32_t>(AdvArgs(context).Int());
  if (!IsStringVariable(operand)) {
    static const AdvSjisText kNotString(u8"tips_search : string型以外の型を指定しました。");
    return TypeError(context, kNotString, -1, 1);
  }
  const char* text = AdvGetVarString(context, operand & ~kStringVariableBit);
  const AdvTipsState& tips = context->tips;
  // Here the index is an exclusive bound, so it may equal the table size, unlike in NextIndex.
  const int32_t used = std::clamp(tips.lNextIndex, 0, static_cast<int32_t>(ADV_TIPS_ENTRIES));
  int32_t found = -1;
  // The loop runs on after a hit, so the last match wins: equal texts in entries 1 and 3 give 3.
  // Entry 0 takes part as well, and no match leaves -1.
  for (int32_t i = 0; i < used; ++i)
    if (strncmp(tips.entries[i].szText, text, ADV_TIPS_TEXT_SIZE) == 0) found = i;
  AdvSetResult(context, found);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "tips_search [%s] %d", text, found);
  return 1;
}

int CmdTipsSetColor(AdvContext* context) {
  AdvArgs args(context);
  const int32_t text = args.Int();
  const int32_t edge = args.Int();
  AdvTipsState& tips = context->tips;
  // A text colour of -1 switches the link colours off; the edge operand is then ignored and the
  // stored colours stay as they were.
  if (text == -1) {
    tips.bColourOn = 0;
  } else {
    tips.dwTipsTextColour = static_cast<uint32_t>(text);
    tips.dwTipsEdgeColour = static_cast<uint32_t>(edge);
    tips.bColourOn = 1;
  }
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "tips_set_color [%d] [%x][%x]", tips.bColourOn, static_cast<uint32_t>(text),
                 static_cast<uint32_t>(edge));
  return 1;
}

int CmdTipsStop(AdvContext* context) {
  AdvTipsState& tips = context->tips;
  tips.bEnterAllowed = 0;
  tips.bLeaveAllowed = 1;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "tips_stop %d", tips.lNextIndex);
  return 1;
}

int CmdTipsGetFlag(AdvContext* context) {
  AdvSetResult(context, context->tips.bEntered);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "[%d]tips_get_flag", context->tips.bEntered);
  return 1;
}

int CmdTipsInit(AdvContext* context) {
  // Goes further than tips_reset: labels, colours and all entries are zeroed too, and entering is
  // left forbidden until tips_reset permits it.
  std::memset(&context->tips, 0, sizeof context->tips);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "tips_init");
  return 1;
}

int CmdTipsPause(AdvContext* context) {
  AdvTipsState& tips = context->tips;
  const int32_t entered = tips.bEntered;
  // The script receives the flag as it was before the flip, so it can tell which state it has just
  // left.
  AdvSetResult(context, entered);
  // Each call toggles the flag, 1 to 0 and 0 to 1, so a second call restores the state.
  tips.bEntered ^= 1;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "[%d]tips_pause", entered);
  return 1;
}

const AdvCommandEntry kCommands[] = {
    {0x020024, "tips_set_label", CmdTipsSetLabel}, {0x020025, "tips_get_count", CmdTipsGetCount},
    {0x020026, "tips_get_str", CmdTipsGetStr},     {0x020027, "tips_get_param", CmdTipsGetParam},
    {0x020028, "tips_reset", CmdTipsReset},        {0x020029, "tips_search", CmdTipsSearch},
    {0x02002a, "tips_set_color", CmdTipsSetColor}, {0x02002b, "tips_stop", CmdTipsStop},
    {0x02002c, "tips_get_flag", CmdTipsGetFlag},   {0x02002d, "tips_init", CmdTipsInit},
    {0x02002e, "tips_pause", CmdTipsPause},
};
const AdvCommandRegistration kRegistration(kCommands);

}  // namespace
