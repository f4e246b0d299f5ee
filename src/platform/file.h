// Platform functions: file family.
//
// Names are CP932 text. Backslashes separate folders; ASCII letters match without regard to case.
// A relative name is looked up in the search path: the game folder, then the folders registered
// with KuvSystemPathSet (in registration order), then the registered ".pac" archives (in order).
// An absolute name is opened only when it lies inside the game folder or the save folder, or
// names the file the player chose in the last file dialog (platform/file_dialog.h).
//
// KuvFileCreate(name, info) opens a file for reading and returns an OS file descriptor positioned
// at the entry's first byte, or -1. The caller reads it and closes it (close()). The info record:
//   info[0]  offset of the entry's data in the returned file
//   info[1]  kind: 0 a loose file, 1 a stored archive entry (the archive's file, read in place),
//            2 a deflated archive entry (an anonymous memory file holding the inflated data)
//   info[2]  size of the entry in bytes
// KuvFileSetFilePointer(fd, info, offset) moves to offset bytes from the entry's start (0..size)
// and returns that offset, or -1 (the position is unchanged then).
// KuvGetFilePath() is the game folder as an absolute CP932 path without a closing separator.
// KuvSystemPathInit/KuvSystemPathUninit bracket the use of the search path before KuvInit (KuvInit
// starts it too); KuvSystemPathSet(name) registers the folder "name" under the game folder and the
// archive "name.pac" (each when present; returns 1 when either was registered); KuvSystemPathClear
// forgets every registered folder and archive. KuvFileSetSaveFolder(path) tells the file service
// the save folder the engine resolved (CP932), so that reading may reach it.
#pragma once
#include <cstdint>
#include "platform/api.h"

// Kinds of info[1].
enum { KUV_FILE_LOOSE = 0, KUV_FILE_STORED = 1, KUV_FILE_INFLATED = 2 };

#define KUV_FILE_FUNCTIONS(X)                                                                    \
  X(int, KuvFileCreate, (const char* name, uint32_t* info), (name, info))                        \
  X(int32_t, KuvFileSetFilePointer, (int fd, const uint32_t* info, int32_t offset),              \
    (fd, info, offset))                                                                          \
  X(const char*, KuvGetFilePath, (void), ())                                                     \
  X(int, KuvSystemPathInit, (void), ())                                                          \
  X(void, KuvSystemPathUninit, (void), ())                                                       \
  X(int, KuvSystemPathSet, (const char* name), (name))                                           \
  X(void, KuvSystemPathClear, (void), ())                                                        \
  X(void, KuvFileSetSaveFolder, (const char* path), (path))

KUV_DECLARE(KUV_FILE_FUNCTIONS)
