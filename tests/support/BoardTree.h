// A board file tree under a temporary directory, with the board root
// (SYSTEMINFO_ROOT) pointed at it for the life of the object.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

class BoardTree {
public:
    BoardTree();
    ~BoardTree();
    BoardTree(const BoardTree&) = delete;
    BoardTree& operator=(const BoardTree&) = delete;

    // The temporary directory that stands for "/".
    const std::string& Root() const { return root_; }
    // Real path of a board path ("/config/sys.ini" -> "<root>/config/sys.ini").
    std::string Path(const std::string& boardPath) const;

    // Writes a file (parent folders created) and returns its real path.
    std::string Write(const std::string& boardPath, const std::string& content) const;
    std::string WriteBytes(const std::string& boardPath, const std::vector<uint8_t>& bytes) const;
    std::string Read(const std::string& boardPath) const;
    bool Exists(const std::string& boardPath) const;
    void Remove(const std::string& boardPath) const;
    void MakeDir(const std::string& boardPath) const;

    // Copies the example board (examples/board) into this tree.
    void CopyExampleBoard() const;

private:
    std::string root_;
    std::string previousRoot_;
    bool hadPreviousRoot_ = false;
};

// Folder of the example board in the source tree.
std::string ExampleBoardDir();
// The built host tool (empty when not built).
std::string ToolPath();
// The shell command line that runs the tool with args (each quoted here). A
// cross-built tool runs under the emulator, and finds it itself for the
// children it starts (diff, report).
std::string ToolCommandLine(const std::vector<std::string>& args);

// Runs a shell command line; its exit status and everything it printed.
struct CommandResult {
    int status = -1;
    std::string output;
};
CommandResult RunCommand(const std::string& commandLine);

// The same with stdout and stderr apart (a JSON document on stdout alone).
struct SplitCommandResult {
    int status = -1;
    std::string out;
    std::string err;
};
SplitCommandResult RunCommandSplit(const std::string& commandLine);

// Names of the SDK calls logged so far, in order.
std::vector<std::string> CallNames();

}  // namespace testsupport
