// Text input dialogs: the edit dialog (one text with a length counter) and the stand-edit dialog
// (a speaker name and a message-window line, checked against width and line limits).
#pragma once
#include <cstddef>
#include <string>

// The edit dialog's count: CR 0, LF 1, a byte of 0x80 or more 2 together with the byte after it,
// any other byte 1.
int AdvEditTextCount(const char* text);

// AdvStandEditValidate results.
enum {
  ADV_STAND_EDIT_TOO_LONG = 0,
  ADV_STAND_EDIT_OK = 1,
  ADV_STAND_EDIT_CONTROL = 2,   // a control character
  ADV_STAND_EDIT_RESERVED = 3,  // "\", "<" or "%"
};
// Copies SOURCE into DESTINATION (CAPACITY bytes) as message-window markup while counting
// columns of WIDTH units and LINES lines: line breaks become "<br>", a full-width character that
// does not fit its line gets a "<br>" before it. A text that does not fit the lines (or the
// destination) gives ADV_STAND_EDIT_TOO_LONG.
int AdvStandEditValidate(const char* source, char* destination, size_t capacity, int width, int lines,
                         int half_width_units);
// A stored line back as the dialog shows it: "<br>" becomes CR LF; stops at a control byte, "%",
// "\" or a "<" that begins no "<br>".
std::string AdvStandEditToDialog(const char* markup);
