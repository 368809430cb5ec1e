#pragma once

#include <cstdio>
#include <string>

namespace files {

// Resolves a board path under the board root (SYSTEMINFO_ROOT; unset or
// empty is "/"), so the target sees exactly its own paths; null becomes "".
// With a root other than "/" the root is also a fence: a relative path is
// taken under it, and a path that resolves outside it (after ".." and links)
// is refused with a message on stderr and given as "" (a missing file).
// SYSTEMINFO_ROOT_FENCE may name further folders (":" between them) that the
// root's links lead into. Without a root paths stay as they are.
std::string BoardPath(const char* path);

// Opens a board path with open(2)'s flags, fenced as BoardPath fences it but
// checked on the file the kernel opened: one open where BoardPath and then
// open resolve the path twice. -1 with errno set (ENOENT for a path outside
// the root, after the message); *real gets the path opened.
int OpenBoardFile(const char* path, int flags, std::string* real);

// fopen of a board path for reading, refusing anything but a regular file
// (null with errno set), fenced as OpenBoardFile.
std::FILE* OpenBoardRegularFile(const char* path, const char* mode);

}  // namespace files
