// systeminfo-serve: the server of `systeminfo serve`, which starts it with
// the command's own arguments; its exit status is the command's.
#include <string>
#include <vector>

#include "cli/Command.h"
#include "session/Session.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    tool::Session session;
    return tool::kServeCommand.main(session, args);
}
