// Checking fatal configuration errors in a child process.
//
//   EXPECT_FATAL(si->LoadIniFile(), FatalLine("void SystemInfo::LoadIniFile()", 6130));
//   EXPECT_FATAL(stmt, "ERROR: ...\n" + FatalLine(sig, line));
//
// The test program runs itself again (through the emulator named by
// SYSTEMINFO_TEST_EMULATOR, for the armhf build under qemu), filtered to the
// current test, and that child runs the test up to this statement. The child
// must end by abort() (the fatal path's default end) and its stdout must end
// with the expected text. GoogleTest's own death tests cannot re-execute an
// ARM program on the host, hence this.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace testsupport {

// "ASSERT FAIL: ./src/SystemInfo <signature> <line>\n"
std::string FatalLine(const std::string& signature, int line);

struct FatalChildResult {
    bool aborted = false;
    int status = -1;
    std::string output;  // the child's stdout
};

// Index of the next EXPECT_FATAL within the running test.
int NextFatalIndex();
// True in a child process started for any fatal check.
bool InFatalChild();
// True in the child started for this check of the running test.
bool IsFatalChildFor(int index);
// In the child: stdout unbuffered, no core file, the default fatal end.
void PrepareFatalChild();
// In the child, when the statement returned: ends it with a distinct status.
[[noreturn]] void FatalChildSurvived();
// In the parent: runs the child for this check and reports what it did.
FatalChildResult RunFatalChild(int index);
// Whether output ends with expected, ignoring trailing blanks.
bool EndsWith(const std::string& output, const std::string& expected);

}  // namespace testsupport

#define EXPECT_FATAL(statement, expected)                                                  \
    do {                                                                                   \
        const int fatal_index_ = ::testsupport::NextFatalIndex();                          \
        if (::testsupport::IsFatalChildFor(fatal_index_)) {                                \
            ::testsupport::PrepareFatalChild();                                            \
            statement;                                                                     \
            ::testsupport::FatalChildSurvived();                                           \
        } else if (!::testsupport::InFatalChild()) {                                       \
            const std::string fatal_expected_ = (expected);                                \
            ::testsupport::FatalChildResult fatal_r_ = ::testsupport::RunFatalChild(fatal_index_); \
            EXPECT_TRUE(fatal_r_.aborted)                                                  \
                << "statement did not end by abort (status " << fatal_r_.status           \
                << "): " #statement "\noutput:\n"                                          \
                << fatal_r_.output;                                                        \
            EXPECT_TRUE(::testsupport::EndsWith(fatal_r_.output, fatal_expected_))         \
                << "output of " #statement " does not end as expected\nexpected end:\n"   \
                << fatal_expected_ << "\nactual output:\n"                                 \
                << fatal_r_.output;                                                        \
        }                                                                                  \
    } while (0)
