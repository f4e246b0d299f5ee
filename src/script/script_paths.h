// Where the file commands of a script may act. A script names files with "\" or "/" between
// folders (CP932); a name with a ".." part, a Windows drive path, or a path that leaves the
// allowed folders (also through a symbolic link) is refused with the log line
// "file name refused [%s]" (level 0) and never reaches the file system. The one exception is the
// file the player chose in the last open or save dialog (platform/file_dialog.h): its absolute
// path is allowed as it stands, until the next dialog opens.
#pragma once
#include <string>

// A file a script writes, renames or deletes: a relative name inside the save folder (its
// folders must exist), or an absolute path inside it. The CP932 path, or empty when refused or
// when no save folder is known.
std::string AdvSaveFolderTarget(const char* name);

// A file or pattern a script only tests: a relative name under the game folder, or an absolute
// path inside the game folder or the save folder. The CP932 path, or empty when refused.
std::string AdvReadableTarget(const char* name);
