// The lookup watch on its own: which file a lookup is charged to, and which
// lookup a step's note describes.
#include <gtest/gtest.h>

#include <thread>

#include "IniAccess.h"
#include "session/LookupWatch.h"

namespace {

// A dictionary freed and another file loaded at its address: lookups in it
// are the new file's, at the new file's lines.
TEST(LookupWatchTest, AnAddressTakenByAnotherFileNamesTheNewFile) {
    dictionary* d = dictionary_new(0);
    dictionary_set(d, "s", nullptr);
    dictionary_set(d, "s:k", "2");
    const ini::Lookup lookup = {d, "s:k", ini::Kind::kString, "2", nullptr, 0, 1};
    tool::LookupWatch watch;
    watch.Loaded("/config/a.ini", d, {1, 2});
    watch.Looked(lookup);
    watch.Loaded("/config/b.ini", d, {4, 7});
    watch.Looked(lookup);
    const std::vector<tool::WatchedRead> reads = watch.Reads();
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(reads[0].file, "/config/a.ini");
    EXPECT_EQ(reads[0].line, 2);
    EXPECT_EQ(reads[1].file, "/config/b.ini");
    EXPECT_EQ(reads[1].line, 7);
    dictionary_del(d);
}

// A step's note describes the lookup its own thread made last, even when
// another thread looked up something in between; lookups after start-up and
// those outside any loaded file are marked so.
TEST(LookupWatchTest, NotesGoToTheLookupOfTheirThread) {
    dictionary* d = dictionary_new(0);
    dictionary_set(d, "s", nullptr);
    dictionary_set(d, "s:a", "300");
    tool::LookupWatch watch;
    watch.Loaded("/config/a.ini", d, {1, 2});
    watch.Looked({d, "s:a", ini::Kind::kInt, "300", nullptr, 0, 1});
    std::thread other([&] {
        watch.Looked({d, "s:b", ini::Kind::kInt, nullptr, nullptr, 7, -1});
        watch.FallsBackTo("the default table");
    });
    other.join();
    watch.StoredIn(1);
    watch.StartUpDone();
    watch.Looked({nullptr, "s:c", ini::Kind::kString, nullptr, "x", 0, -1});
    watch.FillsByteList(4, 16);

    const std::vector<tool::WatchedRead> reads = watch.Reads();
    ASSERT_EQ(reads.size(), 3u);
    EXPECT_EQ(reads[0].width, 1u);
    EXPECT_EQ(reads[0].fallback, "");
    EXPECT_EQ(reads[1].width, 0u);
    EXPECT_EQ(reads[1].fallback, "the default table");
    EXPECT_TRUE(reads[0].inDictionary);
    EXPECT_FALSE(reads[0].afterStartUp);
    EXPECT_FALSE(reads[2].inDictionary);
    EXPECT_TRUE(reads[2].afterStartUp);
    EXPECT_EQ(reads[2].listEntries, 4u);
    EXPECT_EQ(reads[2].listBase, 16);
    // Loads and lookups in one order.
    ASSERT_EQ(watch.Loads().size(), 1u);
    EXPECT_LT(watch.Loads()[0].event, reads[0].event);
    EXPECT_LT(reads[1].event, reads[2].event);
    dictionary_del(d);
}

}  // namespace
