/*
 * Keeps a temporary directory that plays the board's file system, and runs command lines while
 * collecting their output. The constructor points SYSTEMINFO_ROOT at the directory and the
 * destructor puts the old value back, so processes started in between inherit the temporary root.
 * The file methods map board paths below that root through Path.
 */
#include "BoardTree.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "sdkstub/Recorder.h"

namespace fs = std::filesystem;

namespace testsupport {

BoardTree::BoardTree() {
    std::string tmpl = (fs::temp_directory_path() / "sysinfo-board-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs a writable, terminated buffer.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = buf.data();
    // Remembering the outer value lets trees nest, provided they are destroyed in reverse order of
    // creation.
    if (const char* prev = std::getenv("SYSTEMINFO_ROOT")) {
        hadPreviousRoot_ = true;
        previousRoot_ = prev;
    }
    setenv("SYSTEMINFO_ROOT", root_.c_str(), 1);
}

BoardTree::~BoardTree() {
    if (hadPreviousRoot_)
        setenv("SYSTEMINFO_ROOT", previousRoot_.c_str(), 1);
    else
        unsetenv("SYSTEMINFO_ROOT");
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(root_, ec);
}

// "/config/a.ini" and "config/a.ini" both become root_ + "/config/a.ini"; an empty path gives the
// root with a trailing slash.
std::string BoardTree::Path(const std::string& boardPath) const {
    if (boardPath.empty() || boardPath[0] != '/') return root_ + "/" + boardPath;
    return root_ + boardPath;
}

std::string BoardTree::Write(const std::string& boardPath, const std::string& content) const {
    return WriteBytes(boardPath, std::vector<uint8_t>(content.begin(), content.end()));
}

std::string BoardTree::WriteBytes(const std::string& boardPath,
                                  const std::vector<uint8_t>& bytes) const {
    std::string p = Path(boardPath);
    fs::create_directories(fs::path(p).parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in a failed state as well, so this one check covers it too.
    if (!out) throw std::runtime_error("cannot write " + p);
    return p;
}

// A file that cannot be opened reads as empty text, just like an empty file; Exists tells a
// missing one apart.
std::string BoardTree::Read(const std::string& boardPath) const {
    std::ifstream in(Path(boardPath), std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool BoardTree::Exists(const std::string& boardPath) const { return fs::exists(Path(boardPath)); }

// Takes a whole folder too. Errors are dropped, and a path that does not exist is no error.
void BoardTree::Remove(const std::string& boardPath) const {
    std::error_code ec;
    fs::remove_all(Path(boardPath), ec);
}

void BoardTree::MakeDir(const std::string& boardPath) const {
    fs::create_directories(Path(boardPath));
}

// Files of the same name are replaced; others already in the tree stay.
void BoardTree::CopyExampleBoard() const {
    fs::copy(ExampleBoardDir(), root_,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

std::string ExampleBoardDir() {
    const char* dir = std::getenv("SYSTEMINFO_EXAMPLE_BOARD");
    // The fallback is relative to the working directory of the test process.
    return dir != nullptr ? dir : "examples/board";
}

std::string ToolPath() {
    const char* tool = std::getenv("SYSTEMINFO_TOOL");
    return tool != nullptr ? tool : "";
}

namespace {

// Inside single quotes the shell takes everything literally except the quote itself, which is
// closed, escaped and reopened: it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}  // namespace

std::string ToolCommandLine(const std::vector<std::string>& args) {
    const char* emulator = std::getenv("SYSTEMINFO_TEST_EMULATOR");
    std::string cmd;
    // The emulator is left unquoted, so its variable may hold a command with arguments.
    if (emulator != nullptr && emulator[0] != '\0') cmd = std::string(emulator) + " ";
    cmd += Quote(ToolPath());
    for (const std::string& a : args) cmd += " " + Quote(a);
    return cmd;
}

CommandResult RunCommand(const std::string& commandLine) {
    CommandResult r;
    // Both streams share one pipe. In a line of several commands the redirection applies to the
    // last one only.
    std::FILE* p = popen((commandLine + " 2>&1").c_str(), "r");
    if (p == nullptr) return r;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    int status = pclose(p);
    // -1 means that the shell did not exit normally, for instance because a signal ended it.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

SplitCommandResult RunCommandSplit(const std::string& commandLine) {
    SplitCommandResult r;
    // popen gives a single pipe, so standard error goes through a temporary file to stay separate.
    std::string errPath = (fs::temp_directory_path() / "sysinfo-stderr-XXXXXX").string();
    std::vector<char> buf(errPath.begin(), errPath.end());
    buf.push_back('\0');
    int fd = mkstemp(buf.data());
    if (fd < 0) return r;
    // Only the unique name is needed; the shell opens the file itself.
    close(fd);
    errPath = buf.data();
    std::FILE* p = popen((commandLine + " 2>'" + errPath + "'").c_str(), "r");
    if (p != nullptr) {
        char chunk[4096];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, p)) > 0) r.out.append(chunk, n);
        int status = pclose(p);
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Read after pclose has waited for the shell, so what the command wrote is there.
    std::ifstream err(errPath, std::ios::binary);
    std::ostringstream ss;
    ss << err.rdbuf();
    r.err = ss.str();
    fs::remove(errPath);
    return r;
}

// Names in the order of the recorder's log, repeats included, so a test can compare a whole
// sequence at once.
std::vector<std::string> CallNames() {
    std::vector<std::string> names;
    for (const sdkstub::Call& c : sdkstub::Calls()) names.emplace_back(c.name);
    return names;
}

}  // namespace testsupport
