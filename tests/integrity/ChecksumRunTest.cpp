// The checksum adds runs that cannot reach 0xFFFF at once; these inputs put
// resets at and around every boundary of those runs and compare with the
// rule applied one byte at a time.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "Trailer.h"

namespace {

uint16_t PlainRule(uint16_t start, const std::vector<unsigned char>& bytes) {
    unsigned v = start;
    for (unsigned char b : bytes) {
        v += b;
        if (v >= 0xFFFF) v = 0;
    }
    return static_cast<uint16_t>(v);
}

std::vector<unsigned char> Filled(size_t n, unsigned char b) {
    return std::vector<unsigned char>(n, b);
}

TEST(ChecksumRunTest, MatchesTheByteRuleOnEdgeInputs) {
    std::vector<std::vector<unsigned char>> inputs;
    for (size_t n : {0,   1,   15,  16,  17,  63,  64,  65,  127,  128,   129,
                     256, 257, 258, 511, 512, 513, 514, 768, 4096, 100000}) {
        inputs.push_back(Filled(n, 0xFF));  // resets land on every 257th byte
        inputs.push_back(Filled(n, 0x00));
        inputs.push_back(Filled(n, 0x01));
        inputs.push_back(Filled(n, 0xFE));
    }
    // Sums that reach exactly 0xFFFF on the last byte of a 256-byte block, a
    // 64- or 16-byte run and on the first byte of the next; leads 255 to 257
    // put it at bytes 510 to 512, the end of a pair of blocks.
    for (size_t lead : {0, 1, 15, 16, 47, 48, 63, 64, 65, 127, 128, 191, 192, 255, 256, 257}) {
        std::vector<unsigned char> v = Filled(lead, 0x01);
        unsigned sum = static_cast<unsigned>(lead);
        while (sum + 255 < 0xFFFF) {
            v.push_back(0xFF);
            sum += 255;
        }
        v.push_back(static_cast<unsigned char>(0xFFFF - sum));  // exactly 0xFFFF
        inputs.push_back(v);
        v.back() = static_cast<unsigned char>(0xFFFF - sum - 1);  // one short
        v.push_back(1);
        v.push_back(0xFF);
        inputs.push_back(v);
    }
    std::mt19937 rng(1234);
    for (size_t n : {100, 1000, 70000}) {
        std::vector<unsigned char> v(n);
        for (auto& b : v) b = static_cast<unsigned char>(rng());
        inputs.push_back(v);
        for (auto& b : v)
            b = static_cast<unsigned char>(0xF0 + rng() % 16);  // resets every ~260 bytes
        inputs.push_back(v);
    }
    // Every length up to two 256-byte blocks and a run: each tail after the
    // blocks and runs.
    for (size_t n = 0; n <= 2 * 256 + 64; ++n) {
        std::vector<unsigned char> v(n);
        for (auto& b : v) b = static_cast<unsigned char>(0x80 + rng() % 128);
        inputs.push_back(v);
    }
    std::string text;
    while (text.size() < 20000) text += "Parameter_00042 = 0x1F ; tuning {1, 2, 3}\n[Section]\n";
    inputs.emplace_back(text.begin(), text.end());

    for (size_t k = 0; k < inputs.size(); ++k) {
        const std::vector<unsigned char>& in = inputs[k];
        for (uint16_t start : {0, 1, 0x00FF, 0xFEFF, 0xFFF0, 0xFFFE, 0xFFFF}) {
            EXPECT_EQ(trailer::AddToSum(start, in.data(), in.size()), PlainRule(start, in))
                << "input " << k << " of " << in.size() << " bytes, start " << start;
        }
    }
}

// Every split of the input into two calls, and every misalignment of the
// first byte, gives the same sum as one pass of the rule.
TEST(ChecksumRunTest, SplitsAndOffsetsDoNotChangeTheSum) {
    std::vector<unsigned char> buf(600 + 16);
    std::mt19937 rng(99);
    for (auto& b : buf) b = static_cast<unsigned char>(0xC0 + rng() % 64);
    for (size_t offset = 0; offset < 16; ++offset) {
        std::vector<unsigned char> in(buf.begin() + offset, buf.begin() + offset + 600);
        const uint16_t expected = PlainRule(0, in);
        EXPECT_EQ(trailer::AddToSum(0, buf.data() + offset, 600), expected) << "offset " << offset;
        for (size_t cut = 0; cut <= in.size(); cut += 7) {
            trailer::Sum sum;
            sum.Add(in.data(), cut);
            sum.Add(in.data() + cut, in.size() - cut);
            EXPECT_EQ(sum.Value(), expected) << "cut at " << cut;
        }
    }
}

}  // namespace
