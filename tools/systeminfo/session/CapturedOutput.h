// The library's stdout and stderr (its own lines, iniparser's, those of the
// commands it runs) sent to a scratch file while it runs, so that what the
// tool prints stands alone; the lines can be read back (a fatal error's
// message, what the start-up would repair). Restored when it ends.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace tool {

class CapturedOutput {
public:
    CapturedOutput();
    ~CapturedOutput();
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;

    // Where the output has come to: fd 1 shares the scratch file's offset.
    long Mark();
    // The library's lines from mark up to the "ASSERT FAIL" line, trimmed and
    // joined, iniparser's own left out.
    std::string TextSince(long mark);
    // The whole lines written so far that start with prefix.
    std::vector<std::string> LinesStartingWith(const std::string& prefix);

private:
    std::FILE* scratch_ = nullptr;
    int saved_ = -1;
    int savedErr_ = -1;
};

}  // namespace tool
