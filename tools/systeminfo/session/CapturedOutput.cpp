/*
 * Points descriptors 1 and 2 at one unnamed scratch file for the lifetime of an object and gives
 * parts of that file back as text. Writers and readers share a single file offset, since the
 * descriptors are duplicates of the scratch stream's own. Both readers therefore flush stdout
 * first and then read to the end of the file, which leaves the offset where the next output must
 * go.
 */
#include "session/CapturedOutput.h"

#include <unistd.h>

#include <cstdlib>

namespace tool {

CapturedOutput::CapturedOutput() {
    std::fflush(stdout);
    std::fflush(stderr);
    scratch_ = std::tmpfile();
    saved_ = dup(STDOUT_FILENO);
    savedErr_ = dup(STDERR_FILENO);
    if (scratch_ != nullptr && saved_ >= 0 && savedErr_ >= 0) {
        dup2(fileno(scratch_), STDOUT_FILENO);
        dup2(fileno(scratch_), STDERR_FILENO);
    }
}

// Flushing comes before the descriptors are put back, otherwise text still buffered would come out
// on the real stdout.
CapturedOutput::~CapturedOutput() {
    std::fflush(stdout);
    std::fflush(stderr);
    if (saved_ >= 0) {
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
    }
    if (savedErr_ >= 0) {
        dup2(savedErr_, STDERR_FILENO);
        close(savedErr_);
    }
    if (scratch_ != nullptr) std::fclose(scratch_);
}

long CapturedOutput::Mark() {
    std::fflush(stdout);
    return scratch_ != nullptr ? static_cast<long>(lseek(STDOUT_FILENO, 0, SEEK_CUR)) : 0;
}

std::string CapturedOutput::TextSince(long mark) {
    std::fflush(stdout);
    if (scratch_ == nullptr) return std::string();
    std::string text, joined;
    std::fseek(scratch_, mark, SEEK_SET);
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, scratch_)) > 0) text.append(buf, n);
    // "  no panel\r\nretry\nASSERT FAIL: x" gives "no panel retry": the \r\n pair leaves an empty
    // line between its two characters, skipped like a blank one.
    for (size_t pos = 0; pos < text.size();) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (line.compare(0, 12, "ASSERT FAIL:") == 0) break;
        if (line.compare(0, 11, "iniparser: ") == 0) continue;
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos) continue;
        line = line.substr(first, line.find_last_not_of(" \t") - first + 1);
        joined += (joined.empty() ? "" : " ") + line;
    }
    return joined;
}

std::vector<std::string> CapturedOutput::LinesStartingWith(const std::string& prefix) {
    std::fflush(stdout);
    std::vector<std::string> lines;
    if (scratch_ == nullptr) return lines;
    std::fseek(scratch_, 0, SEEK_SET);
    char* line = nullptr;
    size_t capacity = 0;
    ssize_t n;
    while ((n = getline(&line, &capacity, scratch_)) > 0) {
        std::string text(line, static_cast<size_t>(n));
        if (text.back() == '\n') text.pop_back();
        if (text.compare(0, prefix.size(), prefix) == 0) lines.push_back(text);
    }
    std::free(line);
    return lines;
}

}  // namespace tool
