// A large INI file of plain keys, shared by the reader and tool benchmarks.
#pragma once

#include <string>

namespace bench {

// n keys "benchkey<100000 + i> = <i % 997> ; n" under [bench], 27 to 29
// bytes a line: the reader's ordinary keys (ReaderBoundsBench.cpp).
inline std::string KeysFile(long n) {
    std::string text = "[bench]\n";
    for (long i = 0; i < n; ++i)
        text +=
            "benchkey" + std::to_string(100000 + i) + " = " + std::to_string(i % 997) + " ; n\n";
    return text;
}

// The key of the last entry, as section:key.
inline std::string LastKey(long n) { return "bench:benchkey" + std::to_string(100000 + n - 1); }

}  // namespace bench
