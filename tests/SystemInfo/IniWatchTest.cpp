// The lookup watch: a watcher sees each load and lookup as made, with the
// steps' notes on it, and the lookups answer as they do unwatched.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BoardTree.h"
#include "IniAccess.h"

namespace {

// One lookup with the notes that came after it. The strings are copies because the test reads them
// after the dictionary is freed.
struct Seen {
    std::string key;
    ini::Kind kind;
    // Needed beside the value, which is empty both for a missing entry and for a stored empty one.
    bool found;
    std::string value;
    long long def;
    size_t width = 0;
    std::string fallback;
    bool listEnd = false;
};

class Log : public ini::Watcher {
public:
    void Loaded(const char* path, const dictionary* d, const std::vector<int>&) override {
        loads.push_back(std::string(path) + (d != nullptr ? " loaded" : " failed"));
    }
    void Looked(const ini::Lookup& l) override {
        seen.push_back({l.key, l.kind, l.value != nullptr, l.value != nullptr ? l.value : "", l.def,
                        0, "", false});
    }
    // A note carries no key, so it goes to the latest lookup; one must have been seen before, or
    // back() has no element to refer to.
    void StoredIn(size_t bytes) override { seen.back().width = bytes; }
    void FallsBackTo(const char* what) override { seen.back().fallback = what; }
    void EndsList() override { seen.back().listEnd = true; }
    void FillsByteList(size_t, int) override {}
    std::vector<std::string> loads;
    std::vector<Seen> seen;
};

// The lookups of a step, with its notes; what they returned, as text.
std::string Lookups(const dictionary* d) {
    std::string out;
    out += std::to_string(ini::GetInt(d, "panel:m_wPanelWidth", 0)) + " ";
    // The note has to follow its lookup before another becomes the latest. It cuts nothing: 70000
    // does not fit two bytes, yet is returned whole.
    ini::NoteWidth(2);
    out += std::to_string(ini::GetBool(d, "panel:m_bPanelDither", 1)) + " ";
    const char* matrix = ini::GetString(d, "ColorCorrection:tAVColorCorrectionMatrix", nullptr);
    if (matrix == nullptr) ini::NoteFallback("the default correction matrix");
    out += matrix != nullptr ? matrix : "(null)";
    out += " " + std::to_string(ini::GetUnsigned(d, "panel:u32PeriodPWM", 7u));
    if (!ini::Has(d, "DLC_1:tLumaCurve")) ini::NoteListEnd();
    return out;
}

TEST(IniWatchTest, WatcherSeesEachLookupWithItsNotesAndChangesNoResult) {
    testsupport::BoardTree board;
    board.Write("/config/p.ini", "[panel]\nm_wPanelWidth = 70000\nm_bPanelDither = maybe\n");
    dictionary* plain = ini::Load("/config/p.ini");
    ASSERT_NE(plain, nullptr);
    const std::string unwatched = Lookups(plain);
    iniparser_freedict(plain);

    Log log;
    ini::SetWatcher(&log);
    dictionary* d = ini::Load("/config/p.ini");
    EXPECT_EQ(ini::Load("/config/none.ini"), nullptr);
    const std::string watched = Lookups(d);
    // Taken off while the log still exists, since the watcher is registered by its address.
    ini::SetWatcher(nullptr);
    ini::GetInt(d, "panel:m_wPanelWidth", 0);  // no longer seen
    iniparser_freedict(d);

    EXPECT_EQ(watched, unwatched);
    // The width is in the file; "maybe" is no boolean, so the default 1 stands; the matrix is
    // absent and printed as (null); the period is absent and gives its default 7.
    EXPECT_EQ(watched, "70000 1 (null) 7");
    EXPECT_EQ(log.loads,
              (std::vector<std::string>{"/config/p.ini loaded", "/config/none.ini failed"}));
    ASSERT_EQ(log.seen.size(), 5u);
    EXPECT_EQ(log.seen[0].key, "panel:m_wPanelWidth");
    EXPECT_EQ(log.seen[0].kind, ini::Kind::kInt);
    EXPECT_EQ(log.seen[0].value, "70000");
    EXPECT_EQ(log.seen[0].width, 2u);
    EXPECT_EQ(log.seen[1].kind, ini::Kind::kBool);
    // The watcher gets the stored text, not the result: the lookup itself returned 1.
    EXPECT_EQ(log.seen[1].value, "maybe");
    EXPECT_EQ(log.seen[1].def, 1);
    EXPECT_FALSE(log.seen[2].found);
    EXPECT_EQ(log.seen[2].fallback, "the default correction matrix");
    EXPECT_EQ(log.seen[3].kind, ini::Kind::kUnsigned);
    EXPECT_EQ(log.seen[3].def, 7);
    // Has is reported as a lookup too, which makes it the fifth entry and gives the list-end note
    // its place.
    EXPECT_TRUE(log.seen[4].listEnd);
}

}  // namespace
