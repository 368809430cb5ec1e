// FILE arguments (show, get, crc): board paths of the tree the command
// works on (--root, else $SYSTEMINFO_ROOT, else /). A relative FILE is
// taken from the tree's root, never from the working folder, with or
// without --root: "config/sys.ini" is "/config/sys.ini".
#pragma once

#include <string>

namespace tool {

struct FileArgument {
    std::string board;    // the board path, "/" first
    std::string real;     // the path on this machine; "" when it lies outside the root
    std::string refusal;  // "FILE: why" when there is no real path
};
// FILE in the tree the library is pointed at now.
FileArgument ResolveFile(const std::string& given);

}  // namespace tool
