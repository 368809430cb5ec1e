// The lookup watch on its own: which file a lookup is charged to.
#include <gtest/gtest.h>

#include "IniAccess.h"
#include "session/LookupWatch.h"

namespace {

// A dictionary freed and another file loaded at its address: lookups in it
// are the new file's, at the new file's lines.
TEST(LookupWatchTest, AnAddressTakenByAnotherFileNamesTheNewFile) {
    dictionary* d = dictionary_new(0);
    dictionary_set(d, "s", nullptr);
    dictionary_set(d, "s:k", "2");
    const ini::Lookup lookup = {d, "s:k", ini::Kind::kString, "2", nullptr, 0};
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

}  // namespace
