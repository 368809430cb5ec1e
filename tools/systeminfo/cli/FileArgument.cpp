/*
 * Turns a FILE argument into a board path with a leading slash, then fills in either the real path
 * or the refusal.
 */
#include "cli/FileArgument.h"

#include "BoardRoot.h"
#include "session/Session.h"

namespace tool {

FileArgument ResolveFile(const std::string& given) {
    FileArgument f;
    f.board = !given.empty() && given[0] == '/' ? given : "/" + given;
    if (files::LiesOutsideRoot(f.board.c_str()))
        f.refusal = given + ": it leads outside the board root " + LibraryRoot();
    else
        f.real = files::BoardFile(f.board.c_str());
    return f;
}

}  // namespace tool
