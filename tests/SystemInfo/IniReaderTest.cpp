// The INI reader: the rules of Debian's iniparser_load 4.1, one row each,
// checked against the expected dictionary and against iniparser_load itself;
// then what it does beyond: lines of any length, each entry's line, files
// that are not regular.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "BoardTree.h"
#include "IniAccess.h"
#include "IniReader.h"

namespace {

int Quiet(const char*, ...) { return 0; }

// The dictionary slot by slot: "key=value", "key" for a section entry.
std::string Render(const dictionary* d) {
    if (d == nullptr) return "FAIL";
    std::string out;
    bool first = true;
    for (ssize_t i = 0; i < d->size; ++i) {
        if (d->key[i] == nullptr) continue;
        if (!first) out += '|';
        first = false;
        out += d->key[i];
        if (d->val[i] != nullptr) out += std::string("=") + d->val[i];
    }
    return out;
}

struct Rule {
    const char* name;
    std::string text;
    const char* dict;  // Render of the dictionary, "FAIL" when it does not load
};

const Rule kRules[] = {
    {"empty file", "", ""},
    {"blank and comment lines", "\n  \n\t\n; one\n# two\n   ; three\n", ""},
    {"section entry before its keys", "[Main]\nKey = v\n", "main|main:key=v"},
    {"section name stripped and lower-cased", "[  Mixed Case ]\nk=1\n",
     "mixed case|mixed case:k=1"},
    {"section line needs its closing bracket last", "[s]\n[t]x = 1\n", "s|s:[t]x=1"},
    {"first ']' ends the name", "[a]b]\nk=1\n", "a|a:k=1"},
    {"'[]' keeps the section, cut to one character", "[panel]\n[]\nk=1\n", "panel|p|p:k=1"},
    {"'[]' before any section makes an empty entry", "[]\nk=1\n", "|:k=1"},
    {"key before any section", "top = 1\n[s]\n", ":top=1|s"},
    {"key and value blanks stripped", "[s]\n  Spaced Key \t=\t  value with  blanks  \n",
     "s|s:spaced key=value with  blanks"},
    {"inline comments cut an unquoted value", "[s]\na = 1 ; one\nb = 2# two\nc = x;y#z\n",
     "s|s:a=1|s:b=2|s:c=x"},
    {"comments cut values short and long alike",
     "[s]\na = 0123456789abcde;c\nb = 0123456789abcdef;c\nc = 0123456789abcdefg#c\n"
     "d = 0123456789abcdefghij # x ; y\ne = 0123456789abcdefghij ; x # y\nf = "
     "0123456789abcdefghij\n",
     "s|s:a=0123456789abcde|s:b=0123456789abcdef|s:c=0123456789abcdefg|s:d=0123456789abcdefghij|"
     "s:e=0123456789abcdefghij|s:f=0123456789abcdefghij"},
    {"double quotes keep blanks and comment characters", "[s]\na = \" x ; y # \" trailing\n",
     "s|s:a= x ; y # "},
    {"single quotes likewise", "[s]\na = ' q \" ; '\n", "s|s:a= q \" ; "},
    {"a quoted value ends at its first closing quote", "[s]\na = \"x\"y\"\n", "s|s:a=x"},
    {"an unclosed quote runs to the end of the line", "[s]\na = \"open ; value\n",
     "s|s:a=open ; value"},
    {"empty quotes are an empty value", "[s]\na = \"\"\nb = ''\nc = \"\" ; note\n",
     "s|s:a=|s:b=|s:c="},
    {"a lone quote is the value", "[s]\na = \"\nb = '\n", "s|s:a=\"|s:b='"},
    {"quotes not at the start are kept", "[s]\na = x \"y\"\nb = \"\"z\n",
     "s|s:a=x \"y\"|s:b=\"\"z"},
    {"key without a value", "[s]\na =\nb = ;c\nc = #d\nd=\n", "s|s:a=|s:b=|s:c=|s:d="},
    {"'=' inside a value", "[s]\na == 3\nb = x=y\n", "s|s:a== 3|s:b=x=y"},
    {"line without '=' is a syntax error", "[s]\nnot a pair\n", "FAIL"},
    {"an '=' on the next line makes no pair", "[s]\nno pair\nk=v\n", "FAIL"},
    {"comment characters on the next lines cut no value",
     "[s]\na = 1\n;b\nc = 22\n#d;\ne = \"q\"\n; = ;\nf = 3;x", "s|s:a=1|s:c=22|s:e=q|s:f=3"},
    {"line starting with '=' is a syntax error", "[s]\n= 5\n", "FAIL"},
    {"a syntax error anywhere fails the file", "[s]\na=1\noops\nb=2\n", "FAIL"},
    {"continuation joins lines", "[s]\na = one \\\n  two \\\nthree\n", "s|s:a=one   two three"},
    {"continuation of a comment", "[s]\n; note \\\na = 1\nb = 2\n", "s|s:b=2"},
    {"lone backslash line is dropped", "[s]\n\\\na = 1\n", "s|s:a=1"},
    {"continuation into the end of the file is dropped", "[s]\na = 1\nb = 2 \\\n", "s|s:a=1"},
    {"continuation over a blank line ends there", "[s]\na = 1 \\\n\nb = 2\n", "s|s:a=1|s:b=2"},
    {"CR LF line ends", "[s]\r\na = 1\r\nb = \"q\"\r\n", "s|s:a=1|s:b=q"},
    {"CR alone does not end a line", "[s]\na = 1\rb = 2\n", "s|s:a=1\rb = 2"},
    {"tabs and other blanks", "\t[s]\t\n\ta\t=\t1\t\n\vb\f=\f2\v\n", "s|s:a=1|s:b=2"},
    {"keys lower-cased, values kept", "[S]\nKeY = VaLuE\n", "s|s:key=VaLuE"},
    {"keys of every length lower-cased in 'A' to 'Z' alone",
     "[s]\nA=1\nAB@[`{Z=2\nABCDEFGH=3\nABCDEFGHI=4\nQRSTUVWXYZabcdefg=5\nA\xc1\xdaZ=6\nEND=",
     "s|s:a=1|s:ab@[`{z=2|s:abcdefgh=3|s:abcdefghi=4|s:qrstuvwxyzabcdefg=5|s:a\xc1\xdaz=6|s:end="},
    {"keys that begin alike, in any case, under two sections",
     "[s]\nabc = 1\nABD = 2\nAbc = 3\nab = 4\nabcde = 5\n[t]\nabcde = 6\nab = 7\n",
     "s|s:abc=3|s:abd=2|s:ab=4|s:abcde=5|t|t:abcde=6|t:ab=7"},
    {"duplicate key: the last wins, in the first slot", "[s]\na = 1\nb = 2\nA = 3\n",
     "s|s:a=3|s:b=2"},
    {"section seen twice keeps its slot", "[s]\na = 1\n[t]\n[S]\nb = 2\n", "s|s:a=1|t|s:b=2"},
    {"section entry and key of the same name share a slot", "[a:b]\n[a]\nb = 1\n", "a:b=1|a"},
    {"one key spelled through two sections", "[a]\nb:c = 1\n[a:b]\nc = 2\n[a]\nB:c = 3\n",
     "a|a:b:c=3|a:b"},
    {"last line without a line break", "[s]\na = 1", "s|s:a=1"},
    {"one character at the end without a line break is skipped", "[s]\na = 1\nx", "s|s:a=1"},
    {"UTF-8 passes through", "[Café]\nKëy = välue\n", "café|café:këy=välue"},
    {"NUL in a line fails the file", std::string("[s]\na = 1\0 2\nb = 3\n", 20), "FAIL"},
    {"NUL in the unterminated last line cuts it", std::string("[s]\na = 12\0tail", 15), "s|s:a=12"},
    {"NUL within the first two characters skips the line",
     std::string("[s]\nx\0junk\n\0more\na=1\n", 21), "s|s:a=1"},
};

class IniReaderTest : public ::testing::Test {
protected:
    void SetUp() override { iniparser_set_error_callback(Quiet); }
    void TearDown() override { iniparser_set_error_callback(nullptr); }

    // The text loads, by the reader and by iniparser_load, into the same
    // entries slot by slot, with the same hashes.
    void ExpectLoadsAsTheLibrary(const std::string& text) {
        ini::Reading r = ini::Parse(text.data(), text.size(), false);
        board.Write("/config/same.ini", text);
        dictionary* ref = iniparser_load(board.Path("/config/same.ini").c_str());
        EXPECT_NE(r.dict, nullptr);
        EXPECT_NE(ref, nullptr);
        if (r.dict != nullptr && ref != nullptr) {
            EXPECT_EQ(Render(r.dict), Render(ref));
            for (ssize_t i = 0; i < ref->size && i < r.dict->size; ++i)
                EXPECT_EQ(ref->hash[i], r.dict->hash[i]) << "slot " << i;
        }
        iniparser_freedict(ref);
        iniparser_freedict(r.dict);
    }

    testsupport::BoardTree board;
};

TEST_F(IniReaderTest, ReadsEveryRuleAsTheLibraryDoes) {
    for (const Rule& rule : kRules) {
        SCOPED_TRACE(rule.name);
        ini::Reading r = ini::Parse(rule.text.data(), rule.text.size(), false);
        EXPECT_EQ(Render(r.dict), rule.dict);
        EXPECT_EQ(r.dict == nullptr, !r.problems.empty());
        board.Write("/config/rule.ini", rule.text);
        dictionary* ref = iniparser_load(board.Path("/config/rule.ini").c_str());
        EXPECT_EQ(Render(ref), Render(r.dict)) << "differs from iniparser_load";
        if (ref != nullptr && r.dict != nullptr) {
            EXPECT_EQ(ref->size, r.dict->size);
            for (ssize_t i = 0; i < ref->size && i < r.dict->size; ++i)
                EXPECT_EQ(ref->hash[i], r.dict->hash[i]) << "slot " << i;
        }
        iniparser_freedict(ref);
        iniparser_freedict(r.dict);
    }
}

// Keys that begin alike, across the length where the reader's scratch for
// a key moves from the parser to the heap: the same slots and hashes.
TEST_F(IniReaderTest, LongKeysThatBeginAlike) {
    // A key the heap holds between two that begin alike, held in the parser.
    std::string text = "[t]\n" + std::string(30, 'a') + "b = 5\n" + std::string(70, 'c') +
                       " = 6\n" + std::string(30, 'a') + "c = 7\n[s]\n";
    for (size_t n = 40; n <= 80; n += 3) {
        const std::string start(n, 'K');
        text += start + "a = 1\n" + start + "B = 2\nk = 3\n" + start + "A = 4\n";
    }
    ExpectLoadsAsTheLibrary(text);
}

// Sections of every short length, on either side of where the reader stops
// holding a section's name before each key, with keys short and long (the
// scratch moves to the heap): the same slots and hashes as the library's.
TEST_F(IniReaderTest, KeysUnderSectionsOfManyLengths) {
    std::string text = "Top = 0\n";
    for (size_t section : {1, 7, 30, 55, 62, 63, 64, 65, 90}) {
        text += "[" + std::string(section - 1, 'S') + std::to_string(section % 10) + "]\n";
        for (size_t key : {1, 7, 8, 9, 20, 40, 56, 70}) {
            const std::string name = std::string(key - 1, 'K') + std::to_string(key % 10);
            text += name + " = " + std::to_string(section * 100 + key) + "\n";
            text += name + "x = v\n";
        }
        text += std::string(19, 'k') + "0 = again\n";  // a key met again
    }
    ExpectLoadsAsTheLibrary(text);
}

// Lines past iniparser's 1023 characters, one physical line or joined:
// the library refuses the whole file, the reader loads it.
TEST_F(IniReaderTest, LinesOfAnyLength) {
    std::string channel;
    for (int i = 0; i < 386; ++i) channel += (i ? ", " : "{") + std::to_string(1000 + i);
    channel += "}";
    const std::string joined =
        "[g]\nb = {1, \\\n" + std::string(600, '2') + ", \\\n" + std::string(600, '3') + "}\n";
    for (const std::string& text : {"[g]\nr = " + channel + "\n", joined}) {
        board.Write("/config/long.ini", text);
        ASSERT_EQ(iniparser_load(board.Path("/config/long.ini").c_str()), nullptr);
        dictionary* d = ini::Load("/config/long.ini");
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->n, 2);
        EXPECT_GT(std::string(d->val[1]).size(), 1100u);
        iniparser_freedict(d);
    }
    dictionary* d = ini::Load("/config/long.ini");
    EXPECT_EQ(std::string(ini::GetString(d, "g:b", "")),
              "{1, " + std::string(600, '2') + ", " + std::string(600, '3') + "}");
    iniparser_freedict(d);
}

// Keys copy their section's name. Names the library could never read
// (1 KiB and longer) may be repeated up to half the file's size plus
// 64 KiB; past that the file would take many times its size and does not
// load. Shorter names stay as the library has them.
TEST_F(IniReaderTest, LongSectionNamesRepeatedPastTheBoundFailTheFile) {
    const std::string section = "[" + std::string(100000, 's') + "]\n";
    const std::string one = section + "k0 = 0\nk0 = again\n";
    ini::Reading r = ini::Parse(one.data(), one.size(), false);
    ASSERT_NE(r.dict, nullptr);
    EXPECT_EQ(r.dict->n, 2);
    iniparser_freedict(r.dict);
    const std::string two = one + "k1 = 1\nk2 = 2\n";
    r = ini::Parse(two.data(), two.size(), true);
    EXPECT_EQ(r.dict, nullptr);
    ASSERT_EQ(r.problems.size(), 1u);
    EXPECT_EQ(r.problems[0].line, 4);
    EXPECT_EQ(r.problems[0].what, "section names repeated in its keys past the memory bound");
    EXPECT_EQ(r.occurrences.size(), 5u);  // still listed, for lint
    // Problems in the order of their lines, with or without the occurrences.
    const std::string three = two + "broken\nk3 = 3\n";
    for (bool withOccurrences : {false, true}) {
        r = ini::Parse(three.data(), three.size(), withOccurrences);
        ASSERT_EQ(r.problems.size(), 2u);
        EXPECT_EQ(r.problems[0].line, 4);
        EXPECT_EQ(r.problems[1].line, 6);
        EXPECT_EQ(r.problems[1].what, "syntax error");
    }

    std::string longest = "[" + std::string(1020, 'n') + "]\n";
    for (int i = 0; i < 300; ++i) longest += "k" + std::to_string(i) + "=\n";
    r = ini::Parse(longest.data(), longest.size(), false);
    board.Write("/config/n.ini", longest);
    dictionary* ref = iniparser_load(board.Path("/config/n.ini").c_str());
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(Render(r.dict), Render(ref));
    iniparser_freedict(ref);
    iniparser_freedict(r.dict);
}

// The lookup of one key without a dictionary against GetString on the
// dictionary Parse builds: every rule's file and a few more, asked for each
// stored key and section in upper case, cut short, lengthened and past the
// lookup's 1024 characters. A file that does not load is left to Parse.
TEST_F(IniReaderTest, LookUpWithoutTheDictionaryAnswersAsTheLookup) {
    std::vector<std::string> files;
    for (const Rule& rule : kRules) files.push_back(rule.text);
    const std::string name1022(1022, 'k');
    files.push_back("[s]\n" + name1022 + " = at the cut\n" + name1022 + "x = past it\n");
    files.push_back("[s]\na = 1\n[S:A]\n");  // a section line takes the key's entry
    files.push_back("[s:a]\n[s]\nA = 2\n");  // and a key line the section's
    files.push_back("[\xC9t\xC9]\n\xC4K = high bytes\n");
    files.push_back("[s]\na = 1\n[t]\nb = 2\n[s]\na = 3 \\\n  more\n");
    for (const std::string& text : files) {
        SCOPED_TRACE(text.substr(0, 60));
        ini::Reading r = ini::Parse(text.data(), text.size(), false);
        std::vector<std::string> asked = {"", ":", "missing", "s:missing"};
        for (ssize_t i = 0; r.dict != nullptr && i < r.dict->size; ++i) {
            if (r.dict->key[i] == nullptr) continue;
            const std::string k = r.dict->key[i];
            std::string upper = k;
            for (char& c : upper)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            asked.insert(asked.end(), {k, upper, k + "x", k.substr(0, k.size() - 1),
                                       k + std::string(1100, 'x')});
        }
        asked.push_back("s:" + name1022);
        asked.push_back("S:" + name1022 + "xyz");  // cut back to the stored key
        for (const std::string& key : asked) {
            SCOPED_TRACE("key " + key.substr(0, 40));
            std::string value = "untouched";
            const ini::Found found = ini::LookUp(text.data(), text.size(), key.c_str(), &value);
            if (r.dict == nullptr) {
                EXPECT_EQ(found, ini::Found::kUnsure);
                continue;
            }
            const char* want = ini::GetString(r.dict, key.c_str(), nullptr);
            ASSERT_NE(found, ini::Found::kUnsure);
            EXPECT_EQ(found == ini::Found::kValue, want != nullptr);
            if (want != nullptr) {
                EXPECT_EQ(value, want);
            }
        }
        iniparser_freedict(r.dict);
    }
}

// Near the bound on repeated section names, and for files that cannot be
// read, the lookup without a dictionary leaves the answer to Parse.
TEST_F(IniReaderTest, LookUpWithoutTheDictionaryLeavesDoubtToTheParse) {
    std::string value;
    const std::string loads = "[" + std::string(100000, 's') + "]\nk0 = 0\nk0 = again\n";
    ini::Reading r = ini::Parse(loads.data(), loads.size(), false);
    ASSERT_NE(r.dict, nullptr);
    iniparser_freedict(r.dict);
    EXPECT_EQ(ini::LookUp(loads.data(), loads.size(), "k0", &value), ini::Found::kUnsure);
    const std::string far = "[" + std::string(100, 's') + "]\nk0 = 0\nk0 = again\n";
    EXPECT_EQ(ini::LookUp(far.data(), far.size(), (std::string(100, 's') + ":k0").c_str(), &value),
              ini::Found::kValue);
    EXPECT_EQ(value, "again");

    board.Write("/config/keys.ini", "[s]\nk = v\n");
    EXPECT_EQ(ini::LookUpInFile(board.Path("/config/keys.ini"), "S:K", &value), ini::Found::kValue);
    EXPECT_EQ(value, "v");
    EXPECT_EQ(ini::LookUpInFile(board.Path("/config/none.ini"), "s:k", &value),
              ini::Found::kUnsure);
    EXPECT_EQ(ini::LookUpInFile(board.Path("/config"), "s:k", &value), ini::Found::kUnsure);
}

TEST_F(IniReaderTest, StorageGrowsAsTheLibrarysDoes) {
    for (int keys : {127, 128, 129, 1000}) {
        // Mostly short names, every eighth one past a word of the hash.
        auto name = [](const char* k, int i) {
            return k + std::to_string(i) + (i % 8 == 0 ? "_of_a_longer_name" : "");
        };
        std::string text = "[s]\n";
        for (int i = 1; i < keys; ++i) text += name("k", i) + " = " + std::to_string(i) + "\n";
        // Short lines hold more keys than the reader first makes room for:
        // keys met again once its index has grown still find their slots.
        text += "[S]\n";
        for (int i = 1; i < keys; i += 7) text += name("K", i) + " = again\n";
        ini::Reading r = ini::Parse(text.data(), text.size(), false);
        board.Write("/config/n.ini", text);
        dictionary* ref = iniparser_load(board.Path("/config/n.ini").c_str());
        ASSERT_NE(r.dict, nullptr);
        ASSERT_NE(ref, nullptr);
        EXPECT_EQ(r.dict->n, keys);
        EXPECT_EQ(r.dict->size, ref->size) << keys;
        EXPECT_EQ(Render(r.dict), Render(ref));
        // The dictionary takes further keys through the library's own calls.
        EXPECT_EQ(iniparser_set(r.dict, "s:added", "x"), 0);
        EXPECT_STREQ(iniparser_getstring(r.dict, "s:added", nullptr), "x");
        iniparser_freedict(ref);
        iniparser_freedict(r.dict);
    }
}

// A large file's key lines are stored a few lines after they are read:
// the dictionary, its lines and the problems in their order are still what
// the parse that lists every occurrence (stored at once) gives.
TEST_F(IniReaderTest, LargeFilesLoadAsTheFullListing) {
    std::string text = "top = before any section\n";
    for (int i = 0; i < 40000; ++i) {
        if (i % 9000 == 0) text += "[Section " + std::to_string(i / 9000 % 3) + "]\n";
        text += "Key" + std::to_string(i % 12000) + " = v" + std::to_string(i) + " ; n\n";
        if (i % 997 == 0) text += "; a comment\nlong_" + std::to_string(i) + " = a \\\n  b\n";
    }
    auto same = [](const ini::Reading& plain, const ini::Reading& listed) {
        EXPECT_EQ(Render(plain.dict), Render(listed.dict));
        EXPECT_EQ(plain.lines, listed.lines);
        ASSERT_EQ(plain.problems.size(), listed.problems.size());
        for (size_t i = 0; i < plain.problems.size(); ++i) {
            EXPECT_EQ(plain.problems[i].line, listed.problems[i].line);
            EXPECT_EQ(plain.problems[i].what, listed.problems[i].what);
        }
        if (plain.dict != nullptr && listed.dict != nullptr) {
            for (ssize_t i = 0; i < plain.dict->size; ++i)
                EXPECT_EQ(plain.dict->hash[i], listed.dict->hash[i]) << "slot " << i;
        }
    };
    ini::Reading plain = ini::Parse(text.data(), text.size(), false);
    ini::Reading listed = ini::Parse(text.data(), text.size(), true);
    ASSERT_NE(plain.dict, nullptr);
    EXPECT_GT(plain.dict->n, 30000);  // duplicates stay in their first slots
    same(plain, listed);
    iniparser_freedict(plain.dict);
    iniparser_freedict(listed.dict);

    // Past the bound on repeated names, then a syntax error a line later.
    text += "[" + std::string(200000, 'n') + "]\n";
    for (int i = 0; i < 8; ++i) text += "k" + std::to_string(i) + " = 1\n";
    text += "broken\n";
    plain = ini::Parse(text.data(), text.size(), false);
    listed = ini::Parse(text.data(), text.size(), true);
    ASSERT_EQ(plain.problems.size(), 2u);
    EXPECT_EQ(plain.problems[1].what, "syntax error");
    same(plain, listed);
}

// Each slot's line is where its last occurrence starts; a continued value
// starts on its key's line.
TEST_F(IniReaderTest, EachEntryKnowsItsLine) {
    const std::string text =
        "; head\n"         // 1
        "[s]\n"            // 2
        "a = 1\n"          // 3
        "\n"               // 4
        "b = {1, \\\n"     // 5
        "     2}\n"        // 6
        "A = 3\n"          // 7
        "[t]\n"            // 8
        "c = x ; note\n";  // 9
    ini::Reading r = ini::Parse(text.data(), text.size(), true);
    ASSERT_NE(r.dict, nullptr);
    EXPECT_EQ(Render(r.dict), "s|s:a=3|s:b={1,      2}|t|t:c=x");
    EXPECT_EQ(r.lines, (std::vector<int>{2, 7, 5, 8, 9}));
    EXPECT_EQ(r.physicalLines, 9);
    ASSERT_EQ(r.occurrences.size(), 6u);
    const ini::Occurrence& b = r.occurrences[2];
    EXPECT_EQ(b.key, "s:b");
    EXPECT_EQ(b.line, 5);
    EXPECT_EQ(b.lastLine, 6);
    const ini::Occurrence& dupe = r.occurrences[3];
    EXPECT_EQ(dupe.written, "A");
    EXPECT_EQ(dupe.sectionWritten, "s");
    const ini::Occurrence& c = r.occurrences[5];
    EXPECT_EQ(c.text.substr(c.valueBegin, c.valueEnd - c.valueBegin), "x");
    EXPECT_EQ(text.substr(c.begin, c.end - c.begin), "c = x ; note");
    iniparser_freedict(r.dict);
}

TEST_F(IniReaderTest, FailuresNameTheFileAndLine) {
    board.Write("/config/bad.ini", "[s]\na = 1\nb = 2 \\\nstill b\nbroken line\n");
    const std::string real = board.Path("/config/bad.ini");
    std::string why;
    ini::Reading r = ini::ReadFile(real, false, &why);
    EXPECT_EQ(r.dict, nullptr);
    EXPECT_EQ(ini::ProblemText(real, r),
              "iniparser: syntax error in " + real + " (5):\n-> broken line\n");
    board.Write("/config/nul.ini", std::string("[s]\na = 1\0\n", 11));
    r = ini::ReadFile(board.Path("/config/nul.ini"), false, &why);
    EXPECT_EQ(ini::ProblemText(board.Path("/config/nul.ini"), r),
              "iniparser: NUL byte in " + board.Path("/config/nul.ini") + " (2)\n");
}

// A directory, a FIFO or a device never loads, and never blocks.
TEST_F(IniReaderTest, OnlyRegularFilesLoad) {
    board.Write("/config/dir/x.ini", "[s]\n");
    ASSERT_EQ(mkfifo(board.Path("/config/fifo.ini").c_str(), 0600), 0);
    ASSERT_EQ(symlink("/dev/zero", board.Path("/config/zero.ini").c_str()), 0);
    board.Write("/config/target.ini", "[s]\na = 1\n");
    ASSERT_EQ(symlink("target.ini", board.Path("/config/link.ini").c_str()), 0);
    for (const char* path : {"/config/dir", "/config/fifo.ini", "/config/zero.ini"}) {
        std::string why;
        EXPECT_EQ(ini::ReadFile(board.Path(path), false, &why).dict, nullptr) << path;
        EXPECT_EQ(why, "not a regular file") << path;
        EXPECT_EQ(ini::Load(path), nullptr) << path;
    }
    dictionary* d = ini::Load("/config/link.ini");
    EXPECT_STREQ(ini::GetString(d, "s:a", nullptr), "1");
    iniparser_freedict(d);
}

}  // namespace
