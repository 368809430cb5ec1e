#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>

namespace files {

// Board paths live under the board root (SYSTEMINFO_ROOT; unset or empty is
// "/"), so the target sees exactly its own paths. With a root other than "/"
// the root is also a fence: files are opened beneath the root's folder as if
// it were "/" (openat2 with RESOLVE_IN_ROOT, or a walk of the path's parts
// where the kernel lacks it), so ".." stops at the root and an absolute link
// names a place under it; an absolute link to the root's own host path, or
// into a folder SYSTEMINFO_ROOT_FENCE names (":" between them; the tool's
// overlay links into the user's tree), is followed there. Nothing is
// resolved by name twice. Without a root paths stay as they are.

// The path under the root ("" for null), for shell commands and messages:
// refused (a message on stderr, "" given: a missing file) when resolving it
// by name would lead outside the root, as a shell would resolve it.
std::string BoardPath(const char* path);

// Whether BoardPath refuses the path, without its message: for callers that
// name the path in a message of their own.
bool LiesOutsideRoot(const char* path);

// The path under the root, unchecked: for the library's own I/O, which
// opens it fenced (OpenRealPath, OpenFolderOf, the writer).
std::string BoardFile(const char* path);

// Opens a board path with open(2)'s flags beneath the root. -1 with errno
// set; *real gets the path under the root (for messages).
int OpenBoardFile(const char* path, int flags, std::string* real);

// Reads the start of a regular board file, fenced as OpenBoardFile: up to
// limit bytes, fewer when the file ends first or a read fails (the reason
// on stderr); *size (when given) gets the file's size. False with errno set
// for anything but a regular file, and for a file over the size cap (EFBIG,
// after the reason on stderr).
bool ReadBoardRegularFile(const char* path, size_t limit, std::string* bytes,
                          size_t* size = nullptr);

// Opens a path that BoardPath or BoardFile gave: beneath the root when it
// lies under it, as it stands otherwise. -1 with errno set.
int OpenRealPath(const std::string& realPath, int flags, mode_t mode = 0);

// The folder holding the file a real path finally names, its links followed
// (so a link stays and its target is replaced), opened beneath the root as
// OpenRealPath opens: what the writer locks, creates in and renames in.
struct FolderOf {
    int fd = -1;        // the folder, open for reading (owned by the caller)
    std::string name;   // the file's name in it (may be missing)
    std::string shown;  // the file's path, for messages
};
// False with errno set when a part of the way is missing or no folder.
bool OpenFolderOf(const std::string& realPath, FolderOf* out);
// Its usual case alone, for a caller that learns otherwise whether the name
// is a link (a listing of the folder): the folder of the path's last part
// opened beneath the root, that part in name as it stands. False (nothing
// open) where that case does not apply: no root, no openat2, no folder.
bool OpenFolderOfUnchecked(const std::string& realPath, FolderOf* out);
// Whether the folder's name may lead elsewhere: a link, or a name that
// cannot be looked at (a missing one does not).
bool NamesALink(const FolderOf& folder);
// Opens the board path whose own folder, reached without a link at its
// end, is open in folder (as the leftover scan hands it over): the name is
// opened there without following a link, which is the file OpenBoardFile
// would open, for one step of the walk in place of the whole path. A name
// that has since become a link, or is gone, is opened afresh by
// OpenBoardFile. -1 with errno set.
int OpenInFolder(const FolderOf& folder, const char* path, int flags, std::string* real);

// Test hook: take the walk of the path's parts even where openat2 exists,
// as on a kernel without it.
void SetBoardWalkOnlyForTest(bool on);

}  // namespace files
