// Where the library's own lines go while a command runs: to stderr, so that
// what the tool prints stands alone on stdout, or (-q) nowhere but a fatal
// error's ASSERT FAIL line.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <string>

namespace tool {

class LibraryOutput {
public:
    LibraryOutput() = default;
    LibraryOutput(const LibraryOutput&) = delete;
    LibraryOutput& operator=(const LibraryOutput&) = delete;
    // Later lines (at exit) go straight to where the descriptor points.
    ~LibraryOutput();

    // -q: the library's own lines are dropped; a fatal error's ASSERT FAIL
    // line still shows. Before SendToStderr.
    void SetQuiet(bool quiet) { quiet_ = quiet; }
    bool Quiet() const { return quiet_; }

    // From here on the library's stdout lines (and those of the commands it
    // runs) go to stderr and Out() is the real stdout. Once; later calls do
    // nothing.
    void SendToStderr();
    // Ends the library's last line so far, when it lacks its newline; call
    // before printing to Out(). Safe to call more than once.
    void EndLine();

    std::FILE* Out() const { return out_; }
    // The user's stderr, for the tool's own messages once the library runs
    // (-q sends the library's own stderr elsewhere).
    std::FILE* Err() const { return err_; }

private:
    static ssize_t WriteLines(void* self, const char* buf, size_t size);
    ssize_t WriteAll(const char* buf, size_t size);

    std::FILE* lines_ = nullptr;  // the library's stdout while sent to stderr
    std::FILE* out_ = stdout;
    std::FILE* err_ = stderr;
    int stderrFd_ = 2;      // the user's stderr (-q points fd 2 elsewhere)
    char lastByte_ = '\0';  // last byte of the library's lines since the last end
    bool quiet_ = false;
    bool sent_ = false;
    std::string quietLine_;  // -q: the line so far, kept only when it is the fatal one
};

}  // namespace tool
