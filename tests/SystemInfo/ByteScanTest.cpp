// The reader's search for the first of two bytes, in words and sixteen bytes
// at a time, against a plain byte loop: every place of the first match,
// every stretch length and every bound of what may be read past it, with
// bytes around the ones sought (a borrow in the word form must not move a
// match, a neighbour must not make one).
#include <gtest/gtest.h>

#include <string>

#include "ByteScan.h"

namespace {

using ini::scan::FirstOf;
using ini::scan::FirstOfInWords;

size_t Plain(const char* p, size_t n, char a, char b) {
    for (size_t i = 0; i < n; ++i)
        if (p[i] == a || p[i] == b) return i;
    return n;
}

struct Pair {
    char a, b;
    std::string near;  // bytes that are neither, one off in a bit or a borrow
};

const Pair kPairs[] = {
    {';', '#', ":<\x3b\x80\xbb\xa3\"$\x01"},
    {'=', '=', "<>\xbd\x7d\x3c\x01\xff"},
    {'\n', '\n', "\x0b\x09\x8a\x0a\x00\x01"},
};

TEST(ByteScanTest, FindsTheFirstOfTwoBytesAsAByteLoop) {
    for (const Pair& pair : kPairs) {
        for (size_t at = 0; at <= 40; ++at) {
            // Bytes near the sought ones everywhere, the first match at `at`
            // (none when at is 40), more matches and near bytes after it.
            std::string text(48, 'x');
            for (size_t i = 0; i < text.size(); ++i)
                text[i] = pair.near[(i * 7 + at) % pair.near.size()];
            for (size_t i = 0; i < text.size(); ++i)
                if (text[i] == pair.a || text[i] == pair.b) text[i] = 'x';
            if (at < 40) {
                text[at] = (at % 2 != 0) ? pair.b : pair.a;
                for (size_t i = at + 1; i < text.size(); i += 3) text[i] = pair.a;
            }
            for (size_t n = 0; n <= 40; ++n) {
                for (size_t room : {n, n + 1, n + 7, n + 8, size_t{48}}) {
                    if (room > text.size()) continue;
                    SCOPED_TRACE("match at " + std::to_string(at) + ", length " +
                                 std::to_string(n) + ", readable " + std::to_string(room));
                    const size_t want = Plain(text.data(), n, pair.a, pair.b);
                    EXPECT_EQ(FirstOf(text.data(), n, room, pair.a, pair.b), want);
                    EXPECT_EQ(FirstOfInWords(text.data(), 0, n, room, pair.a, pair.b), want);
                    for (size_t from : {size_t{1}, size_t{5}}) {
                        if (from <= n && from <= want) {
                            EXPECT_EQ(FirstOfInWords(text.data(), from, n, room, pair.a, pair.b),
                                      want);
                        }
                    }
                }
            }
        }
    }
}

}  // namespace
