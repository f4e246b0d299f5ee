// The script's formatted debug line and the window title of set_window_text.
#pragma once
#include <cstdint>
#include <string>

struct AdvContext;

enum {
  ADV_DEBUG_VALUES = 7,           // values that follow the format, always popped
  ADV_DEBUG_OUTPUT_LIMIT = 2047,  // the line stops growing before it reaches this many bytes
};

// Pops the format (a text operand) and 7 values; in debug mode (KuvDebugIs) logs the formatted
// line at LEVEL. The commands debug_printf, debug_out and debug_out_info use it.
void AdvDebugOutputCore(AdvContext* context, int level);

// The formatted line for a format operand and its values, without logging it (a line that would
// reach the limit logs "Error AdvDebugOutputCore szOut over size" and ends there). Conversions:
// %d, %x (8 upper-case hex digits), %t (the value's text), %f (the value's file name),
// %<digits>d (with that width; a leading 0 pads with zeros); any other "%c" is dropped and takes
// no value.
std::string AdvDebugFormat(AdvContext* context, uint32_t format_operand,
                           const int32_t (&values)[ADV_DEBUG_VALUES]);

// The title set_window_text gives in debug mode: the product name for the "no text" operand,
// else the expanded text alone (MODE 1) or "product - text". EXPANDED (when given) receives the
// expanded text, and stays empty for the "no text" operand.
std::string AdvWindowTitleCompose(AdvContext* context, uint32_t text_operand, int32_t mode,
                                  std::string* expanded = nullptr);
