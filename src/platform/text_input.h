// Platform functions: text input family. A text field over the game window (where the system
// puts an edit control as a child window) and modal text dialogs. Texts are CP932.
#pragma once
#include "platform/api.h"

// One field of a text dialog.
struct KuvTextDialogField {
  const char* label;            // shown before the field (CP932; null: none)
  char* text;                   // in: the first text; after OK: what was typed, NUL-terminated
  int size;                     // bytes of TEXT with its NUL
  int multi_line;               // 1: Enter starts a new line (CR LF) instead of pressing OK
  const char* const* choices;   // names offered below the field (null: none)
  int choice_count;
};

// A modal dialog of one or two fields, an OK and a Cancel button.
struct KuvTextDialog {
  const char* title;            // CP932
  const char* note;             // a line above the fields (CP932; null: none)
  int field_count;              // 1 or 2
  KuvTextDialogField fields[2];
  // After the dialog opens and after each change: writes a status line (CP932, may stay empty)
  // and returns 1 when OK may be pressed. Null: OK always allowed.
  int (*changed)(void* arg, const KuvTextDialog* dialog, char* status, int status_size);
  // On OK: 1 closes the dialog, 0 keeps it open (the callback tells the player why). Null: closes.
  int (*accept)(void* arg, KuvTextDialog* dialog);
  void* arg;
};

#define KUV_TEXT_INPUT_FUNCTIONS(X)                                                            \
  /* A shown, focused text field at X, Y of WIDTH x HEIGHT window-client pixels, its text      \
     FONT_HEIGHT pixels high in font type FONT_TYPE (0 sans, 1 serif); 0 on failure. */        \
  X(KuvHandle, KuvTextFieldCreate,                                                             \
    (int x, int y, int width, int height, int font_height, int font_type),                     \
    (x, y, width, height, font_height, font_type))                                             \
  X(int, KuvTextFieldMove, (KuvHandle field, int x, int y, int width, int height, int font_height), \
    (field, x, y, width, height, font_height))                                                 \
  X(int, KuvTextFieldSetText, (KuvHandle field, const char* text), (field, text))              \
  /* Copies at most SIZE - 1 bytes of the text (never half a character) and a NUL into TEXT;   \
     the bytes copied. */                                                                      \
  X(int, KuvTextFieldGetText, (KuvHandle field, char* text, int size), (field, text, size))    \
  X(void, KuvTextFieldRelease, (KuvHandle field), (field))                                     \
  /* The warning sound of a refused input. */                                                  \
  X(void, KuvMessageBeep, (void), ())                                                          \
  /* Runs DIALOG over the game window until OK or Cancel: 1 OK, 0 Cancel. */                   \
  X(int, KuvTextDialogRun, (KuvTextDialog * dialog), (dialog))

KUV_DECLARE(KUV_TEXT_INPUT_FUNCTIONS)
