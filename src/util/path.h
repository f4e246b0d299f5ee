// Path and folder helpers. Engine paths are CP932; "\" and "/" both separate folders, and the
// byte after a Shift-JIS lead byte (strict rule) is never taken as a separator.
#pragma once
#include <cstddef>

enum { ADV_PATH_BYTES = 260 };

// 0 when nothing matches the path (a wildcard pattern is allowed in its last component),
// 2 when the first match is a directory, 1 for any other match.
int AdvPathKind(const char* path);

// Creates every level of an absolute path in order (existing levels are fine). 1 when every
// level exists afterwards; 0 for a path longer than 260 bytes, a relative path, or a level that
// can be neither created nor found as a directory (a file in the way).
int AdvCreateDirectoryChain(const char* path);

// The folder that plays the executable's folder (the game folder), without a closing
// separator, cut to `capacity`. Returns `dst`.
char* AdvModuleFolder(char* dst, size_t capacity);
