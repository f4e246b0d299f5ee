// Platform functions: file dialog family. The desktop's open and save file choosers in a window;
// headless, the --file values answer the dialogs in turn. Texts are CP932.
//
// The file the player chose is the one path outside the game and save folders that a script may
// read and write (through KuvFileCreate, the platform's writes and the engine's file commands),
// until the next dialog opens.
#pragma once
#include <cstdint>

#include "platform/api.h"

struct KuvFileDialogFilter {
  const char* description;  // "txtファイル(*.txt)"
  const char* pattern;      // "*.txt"
};

struct KuvFileDialogInfo {
  int32_t save;                       // 1 the save dialog, 0 the open dialog
  const char* title;
  const char* initial_folder;         // absolute, or "" for none
  const char* initial_file;           // a name, or a path
  const KuvFileDialogFilter* filters;
  int32_t filter_count;
  int32_t filter_index;               // 1-based; 0 selects the first filter as well
  const char* default_extension;      // added to a chosen name without one (save dialog)
  uint32_t flags;                     // 0x2: the save dialog asks before replacing a file
};

#define KUV_FILE_DIALOG_FUNCTIONS(X)                                                           \
  /* Runs the dialog: 1 with the chosen absolute path in CHOSEN (at most SIZE - 1 bytes and a   \
     NUL), 0 when it was cancelled (CHOSEN empty). Logged as one line (level 16). */            \
  X(int32_t, KuvFileDialogRun, (const KuvFileDialogInfo* info, char* chosen, int32_t size),     \
    (info, chosen, size))                                                                      \
  /* Copies the path the last dialog granted (empty when none) as KuvFileDialogRun does; its   \
     length. */                                                                                \
  X(int32_t, KuvFileDialogGrant, (char* path, int32_t size), (path, size))

KUV_DECLARE(KUV_FILE_DIALOG_FUNCTIONS)
