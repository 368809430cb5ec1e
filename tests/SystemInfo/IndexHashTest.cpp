// The reader's seeded index hash takes a key in whatever pieces the parse
// hands it (a section's name, then words and a cut last word of the key)
// as it takes the key whole: the index is rebuilt from whole keys when it
// grows, and a key met again must find its place.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "IniSlots.h"

namespace {

using ini::slots::IndexHash;
using ini::slots::Word;

uint32_t Whole(const std::string& s) {
    IndexHash h;
    h.Add(s.data(), s.size());
    return h.Value();
}

TEST(IndexHashTest, PiecesHashAsTheWhole) {
    // Bytes past the key stand after it, as the rest of its line does.
    const std::string text = "Section-Name:abcdefghijklmnopqrstuvwx\xe9\xff=value and more";
    for (size_t section = 0; section <= 13; ++section) {
        for (size_t key = 0; section + key + 8 <= text.size() && key <= 26; ++key) {
            SCOPED_TRACE("section " + std::to_string(section) + ", key " + std::to_string(key));
            const char* k = text.data() + section;
            const uint32_t whole = Whole(text.substr(0, section + key));

            IndexHash words;  // whole words, then the cut last one
            words.Add(text.data(), section);
            size_t i = 0;
            for (; i + 8 <= key; i += 8) words.Eight(Word(k + i));
            if (i < key) words.Some(Word(k + i) & ((uint64_t{1} << (8 * (key - i))) - 1), key - i);
            EXPECT_EQ(words.Value(), whole);

            IndexHash bytes;  // whole words, then byte after byte
            bytes.Add(text.data(), section);
            for (i = 0; i + 8 <= key; i += 8) bytes.Eight(Word(k + i));
            for (; i < key; ++i) bytes.Byte(k[i]);
            EXPECT_EQ(bytes.Value(), whole);
        }
    }
}

}  // namespace
