// The one SDK call of a name in the log, for tests that read its arguments.
#pragma once

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "sdkstub/Recorder.h"

namespace testsupport {

// A test failure when the log holds more calls of this name or none, and an
// exception when none.
inline const sdkstub::Call& OnlyCall(const std::string& name) {
    auto calls = sdkstub::Find(name);
    EXPECT_EQ(calls.size(), 1u) << name;
    if (calls.empty()) throw std::runtime_error("no call " + name);
    return *calls[0];
}

}  // namespace testsupport
