// Message boxes: SDL boxes in a window, answered by --answer headless; each one logged as a line.
#include "os/message_box.h"

#include <SDL.h>

#include <atomic>
#include <string>
#include <vector>

#include "os/config.h"
#include "os/text.h"

namespace adv::os {
namespace {

// Shows a message box or answers it without one, then logs the result. `message_box` turns the
// flags into a button list and a default index, and both the SDL box and the headless answer work
// from these, so the two paths offer the same choices. When SDL cannot show the box, control falls
// through to the headless answer. The owner window is atomic because it is set separately from the
// calls that read it.
std::atomic<void*> g_box_window{nullptr};

// `name` must be lower case, since `same_name` folds only the configured answer.
struct Button {
  int id;
  const char* name;   // for --answer and the log
  const char* label;  // what a person sees (UTF-8)
};

const Button kOk{IDOK, "ok", "OK"};
const Button kCancel{IDCANCEL, "cancel", "キャンセル"};
const Button kYes{IDYES, "yes", "はい"};
const Button kNo{IDNO, "no", "いいえ"};

// The low four bits choose the set, and unknown values give a lone OK. The list is never empty,
// which `escape_answer` and the default index rely on.
std::vector<Button> buttons_of(unsigned flags) {
  switch (flags & 0xF) {
    case MB_OKCANCEL: return {kOk, kCancel};
    case MB_YESNOCANCEL: return {kYes, kNo, kCancel};
    case MB_YESNO: return {kYes, kNo};
    default: return {kOk};
  }
}

size_t default_index(unsigned flags, size_t count) {
  // A default beyond the last button falls back to the first: MB_YESNO with MB_DEFBUTTON3 wants
  // index 2 of 2 buttons and gets 0, Yes.
  const size_t wanted = (flags & MB_DEFBUTTON3) ? 2 : (flags & MB_DEFBUTTON2) ? 1 : 0;
  return wanted < count ? wanted : 0;
}

// The button Escape or closing the box gives: Cancel when there is one, else No, else OK.
int escape_answer(const std::vector<Button>& buttons) {
  // Cancel is sought through the whole list before No is considered, so a yes/no/cancel box gives
  // Cancel and a yes/no box gives No.
  for (const Button& b : buttons)
    if (b.id == IDCANCEL) return IDCANCEL;
  for (const Button& b : buttons)
    if (b.id == IDNO) return IDNO;
  return buttons.front().id;
}

bool same_name(const std::string& a, const char* b) {
  const std::string_view other(b);
  if (a.size() != other.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != other[i]) return false;
  }
  return true;
}

int headless_answer(const std::vector<Button>& buttons, size_t fallback) {
  for (const Button& b : buttons)
    if (same_name(config().answer, b.name)) return b.id;
  return buttons[fallback].id;
}

Uint32 sdl_icon(unsigned flags) {
  // The icon is a value in bits 4 to 7, not separate flags: 0x30 is a warning, although it
  // contains the error bit 0x10. Question and information share SDL's information icon.
  switch (flags & 0xF0) {
    case MB_ICONERROR: return SDL_MESSAGEBOX_ERROR;
    case MB_ICONWARNING: return SDL_MESSAGEBOX_WARNING;
    default: return SDL_MESSAGEBOX_INFORMATION;
  }
}

// Shows the box; false when no box can be shown here.
bool show_sdl_box(const std::string& text, const std::string& title, unsigned flags,
                  const std::vector<Button>& buttons, size_t fallback, int* answer) {
  // SDL is given bare pointers into these strings and into `data`, so they must live until
  // `SDL_ShowMessageBox` returns.
  const std::string utf8_text = cp932_to_utf8(text);
  const std::string utf8_title = cp932_to_utf8(title);
  const int escape = escape_answer(buttons);
  std::vector<SDL_MessageBoxButtonData> data;
  for (size_t i = 0; i < buttons.size(); ++i) {
    Uint32 button_flags = 0;
    // One button may carry both flags: a lone OK answers Return as well as Escape.
    if (i == fallback) button_flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    if (buttons[i].id == escape) button_flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    data.push_back({button_flags, buttons[i].id, buttons[i].label});
  }
  SDL_MessageBoxData box{};
  box.flags = sdl_icon(flags);
  box.window = static_cast<SDL_Window*>(g_box_window.load());
  box.title = utf8_title.c_str();
  box.message = utf8_text.c_str();
  box.numbuttons = static_cast<int>(data.size());
  box.buttons = data.data();
  // SDL reports -1 when the box is closed without a button, and that becomes the Escape answer.
  int pressed = -1;
  if (SDL_ShowMessageBox(&box, &pressed) != 0) return false;
  *answer = pressed < 0 ? escape : pressed;
  return true;
}

// One line: line ends inside the text are written as "\n".
std::string one_line(const std::string& text) {
  // Going byte by byte suits CP932, as the second byte of a double-byte character is never a line
  // feed or carriage return.
  std::string out;
  for (char c : text) {
    if (c == '\n') out += "\\n";
    else if (c != '\r') out.push_back(c);
  }
  return out;
}

const char* name_of(const std::vector<Button>& buttons, int id) {
  for (const Button& b : buttons)
    if (b.id == id) return b.name;
  return "?";
}

}  // namespace

int message_box(const char* text, const char* title, unsigned flags) {
  const std::string body = text ? text : "";
  const std::string caption = title ? title : "";
  const std::vector<Button> buttons = buttons_of(flags);
  const size_t fallback = default_index(flags, buttons.size());
  int answer = 0;
  // `answer` is set only when a box was really shown; the next line fills it in for the other
  // cases.
  const bool shown = !config().headless && show_sdl_box(body, caption, flags, buttons, fallback, &answer);
  if (!shown) answer = headless_answer(buttons, fallback);

  std::string names;
  for (const Button& b : buttons) names += (names.empty() ? "" : "/") + std::string(b.name);
  log_line(16, "box \"" + one_line(caption) + "\" \"" + one_line(body) + "\" [" + names + "] -> " +
                   name_of(buttons, answer));
  return answer;
}

// Only the pointer is kept, so the window must outlive its use here or be replaced with null
// before it is destroyed.
void set_box_window(void* sdl_window) { g_box_window.store(sdl_window); }

}  // namespace adv::os
