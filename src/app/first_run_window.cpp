// The first-start window as an SDL dialog: the question, the full-screen choice and OK.
#include "app/first_run_window.h"

#include <SDL2/SDL.h>

#include <string>

#include "os/config.h"
#include "os/text.h"

namespace adv {
namespace {

constexpr int kWindowed = 0;
constexpr int kFullScreen = 1;

const char kQuestion[] = "初起動時のウインドウモードを設定します。";
const char kFullScreenLabel[] = "フルスクリーンでゲームを開始する。";

// The dialog; false when no dialog can be shown here.
bool show_dialog(const std::string& title, int* choice) {
  // Enter and Escape both press OK, as the focused button of the system's window does.
  const SDL_MessageBoxButtonData buttons[] = {
      {0, kFullScreen, kFullScreenLabel},
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kWindowed,
       "OK"},
  };
  SDL_MessageBoxData box{};
  box.flags = SDL_MESSAGEBOX_INFORMATION;
  box.title = title.c_str();
  box.message = kQuestion;
  box.numbuttons = 2;
  box.buttons = buttons;
  int pressed = -1;
  if (SDL_ShowMessageBox(&box, &pressed) != 0) return false;
  *choice = pressed == kFullScreen ? kFullScreen : kWindowed;
  return true;
}

bool answer_is_full(const std::string& answer) {
  std::string lower;
  for (char c : answer) lower.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
  return lower == "full" || lower == "fullscreen";
}

}  // namespace

int first_run_choice(const char* product_name) {
  const std::string title = os::cp932_to_utf8(product_name ? product_name : "");
  int choice = kWindowed;
  const bool shown = !os::config().headless && show_dialog(title, &choice);
  if (!shown) choice = answer_is_full(os::config().answer) ? kFullScreen : kWindowed;
  os::log_line(16, os::utf8_to_cp932("first-start window \"" + title + "\" \"" + kQuestion +
                                     "\" [full/ok] -> " + (choice ? "full" : "ok")));
  return choice;
}

}  // namespace adv
