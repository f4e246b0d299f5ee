// Message boxes. In a window: an SDL message box with the buttons the flags ask for. Headless (or
// when no box can be shown): the button named by --answer is pressed when the box has it, else the
// box's default button. Every box is written as one line to the log sink (os/config.h):
//   box "TITLE" "TEXT" [yes/no] -> yes
// Text and title are CP932.
#pragma once

namespace adv::os {

// The MessageBoxA flags that matter here.
enum : unsigned {
  MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_YESNOCANCEL = 0x3, MB_YESNO = 0x4,
  MB_ICONERROR = 0x10, MB_ICONQUESTION = 0x20, MB_ICONWARNING = 0x30, MB_ICONINFORMATION = 0x40,
  MB_DEFBUTTON2 = 0x100, MB_DEFBUTTON3 = 0x200, MB_TOPMOST = 0x40000,
};
// The answers.
enum : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

int message_box(const char* text, const char* title, unsigned flags);

// The SDL_Window* that owns boxes (null: none); set by the window backend.
void set_box_window(void* sdl_window);

}  // namespace adv::os
