#include "session/LibraryOutput.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace tool {

LibraryOutput::~LibraryOutput() {
    if (lines_ == nullptr) return;
    EndLine();
    if (stdout == lines_) stdout = stderr;
    std::fclose(lines_);
}

ssize_t LibraryOutput::WriteAll(const char* buf, size_t size) {
    for (size_t done = 0; done < size;) {
        const ssize_t w = write(stderrFd_, buf + done, size - done);
        if (w < 0 && errno != EINTR) return done > 0 ? static_cast<ssize_t>(done) : -1;
        if (w > 0) done += static_cast<size_t>(w);
    }
    if (size > 0) lastByte_ = buf[size - 1];
    return static_cast<ssize_t>(size);
}

// The write function of the library's line stream.
ssize_t LibraryOutput::WriteLines(void* self, const char* buf, size_t size) {
    LibraryOutput& o = *static_cast<LibraryOutput*>(self);
    if (!o.quiet_) return o.WriteAll(buf, size);
    for (size_t i = 0; i < size; ++i) {
        o.quietLine_ += buf[i];
        if (buf[i] != '\n') continue;
        if (o.quietLine_.compare(0, 12, "ASSERT FAIL:") == 0)
            o.WriteAll(o.quietLine_.data(), o.quietLine_.size());
        o.quietLine_.clear();
    }
    return static_cast<ssize_t>(size);
}

void LibraryOutput::SendToStderr() {
    if (sent_) return;  // once: a second time would take stderr for stdout
    sent_ = true;
    std::fflush(stdout);
    int saved = dup(STDOUT_FILENO);
    if (saved < 0) return;
    out_ = fdopen(saved, "w");
    if (out_ == nullptr) {
        out_ = stdout;
        close(saved);
        return;
    }
    // The commands the library runs write to the descriptor.
    const int quietFd = quiet_ ? open("/dev/null", O_WRONLY | O_CLOEXEC) : -1;
    dup2(quietFd >= 0 ? quietFd : STDERR_FILENO, STDOUT_FILENO);
    if (quietFd >= 0) {
        // What the library writes to stderr itself (the reader's "cannot
        // open") goes too; the tool's own messages keep the user's stderr.
        const int userErr = dup(STDERR_FILENO);
        std::FILE* err = userErr >= 0 ? fdopen(userErr, "w") : nullptr;
        if (err != nullptr) {
            std::fflush(stderr);
            setvbuf(err, nullptr, _IONBF, 0);
            err_ = err;
            stderrFd_ = userErr;
            dup2(quietFd, STDERR_FILENO);
        } else if (userErr >= 0) {
            close(userErr);
        }
        close(quietFd);
    }
    // The library's own lines go through a stream that notes the last byte
    // written: the last line may lack its newline, and what follows on the
    // terminal must not run on from it. (No relay thread: threads, like
    // fork, break under qemu-user.)
    cookie_io_functions_t io = {nullptr, WriteLines, nullptr, nullptr};
    lines_ = fopencookie(this, "w", io);
    if (lines_ == nullptr) return;
    setvbuf(lines_, nullptr, _IONBF, 0);  // in order with what the commands write
    stdout = lines_;                      // a plain variable in glibc, as its manual allows
}

void LibraryOutput::EndLine() {
    std::fflush(stdout);
    if (quietLine_.compare(0, 12, "ASSERT FAIL:") == 0) {
        quietLine_ += '\n';
        WriteAll(quietLine_.data(), quietLine_.size());
    }
    quietLine_.clear();
    if (lastByte_ != '\n' && lastByte_ != '\0') std::fputc('\n', stderr);
    lastByte_ = '\0';
}

}  // namespace tool
