// What the text fields and the text dialogs share: the texts a headless run types (--text), the
// bounded copy of CP932 text, and the drawing of a text box into a sprite.
#pragma once
#include <string>
#include <string_view>

#include "platform/api.h"

namespace kuv {

// The next --text value (CP932); false when none is left. Headless runs only.
bool take_scripted_text(std::string* cp932);
// Forgets the values taken (the next KuvInit starts with the options again).
void scripted_texts_reset();

// Copies at most SIZE - 1 bytes of TEXT without splitting a double-byte character, and a NUL;
// the bytes copied.
int copy_text_bounded(std::string_view text, char* out, int size);
// TEXT without the last character (Backspace).
void erase_last_character(std::string* text);
// Text typed in a window (UTF-8) as CP932.
std::string typed_to_cp932(const std::string& utf8);

// Paints SPRITE as a text box: a light background, a border (dark, or highlighted when FOCUSED)
// and TEXT in black, one line per CR LF, FONT_HEIGHT pixels high in FONT_TYPE. The platform's
// font state is put back afterwards.
void draw_text_box(KuvHandle sprite, std::string_view text, int font_height, int font_type, bool focused);

}  // namespace kuv
