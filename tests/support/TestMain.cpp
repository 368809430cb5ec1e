#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Re-executing death tests: plain fork() children crash under qemu-arm.
    // Fatal paths run in re-executed children (FatalTest.h); plain fork()
    // children crash under qemu-arm.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
