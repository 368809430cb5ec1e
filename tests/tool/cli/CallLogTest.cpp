// The SDK call log keeps what it was given at every size: a value of one
// item (kept in place) and of many, a call of no, few and many arguments.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "sdkstub/Recorder.h"

namespace {

using sdkstub::Item;
using sdkstub::Value;

// Each row of the table pairs a builder with the results it must give, and one loop builds the
// value, then checks its item list, its JSON, a copy and a moved value. The items lie in one flat
// list, so `items` counts a container and everything under it, while `count` covers direct members
// only. A second test records two calls and reads them back from the log that all recorders share,
// which is why it resets that log before and after.
struct Shape {
    const char* name;
    std::function<void(Value&)> build;
    const char* json;
    size_t items;
    uint32_t count;  // of the first item: what it holds directly
};

TEST(CallLogTest, ValuesOfOneItemAndOfManyReadBackAsBuilt) {
    const Shape shapes[] = {
        {"one number", [](Value& v) { v.Int(nullptr, -5); }, "-5", 1, 0},
        {"one text", [](Value& v) { v.Text(nullptr, "abc"); }, R"("abc")", 1, 0},
        {"one null", [](Value& v) { v.Null(nullptr); }, "null", 1, 0},
        {"empty record", [](Value& v) { v.Close(v.Open(nullptr, Item::kRecord)); }, "{}", 1, 0},
        {"record of one member",
         [](Value& v) {
             const size_t at = v.Open(nullptr, Item::kRecord);
             v.Int("a", 1);
             v.Close(at);
         },
         R"({"a":1})", 2, 1},
        {"list reserved before its first item",
         [](Value& v) {
             // Reserving room must not add items: the list still reads back as 3, itself and its
             // two numbers.
             v.Reserve(8);
             const size_t at = v.Open(nullptr, Item::kList);
             v.Int(nullptr, 1);
             v.Int(nullptr, 2);
             v.Close(at);
         },
         "[1,2]", 3, 2},
        {"nested past the first reserve",
         [](Value& v) {
             const size_t at = v.Open(nullptr, Item::kRecord);
             const size_t list = v.Open("l", Item::kList);
             // These values lie above the signed 64-bit maximum, so a detour through a signed type
             // would show up as negative numbers in the JSON.
             for (int i = 0; i < 5; ++i) v.Unsigned(nullptr, 18446744073709551615ull - i);
             v.Close(list);
             v.Text("t", "x");
             v.Close(at);
         },
         R"({"l":[18446744073709551615,18446744073709551614,18446744073709551613,)"
         R"(18446744073709551612,18446744073709551611],"t":"x"})",
         8, 2},
        {"records side by side",
         [](Value& v) {
             // Counts 8 items: the outer record, three for each of "a" and "b" (list, empty
             // record, number), and "c". The outer count is 3, because closing an inner container
             // must not add its contents to the outer one.
             const size_t at = v.Open(nullptr, Item::kRecord);
             for (const char* name : {"a", "b"}) {
                 const size_t list = v.Open(name, Item::kList);
                 v.Close(v.Open(nullptr, Item::kRecord));
                 v.Int(nullptr, 2);
                 v.Close(list);
             }
             v.Int("c", 3);
             v.Close(at);
         },
         R"({"a":[{},2],"b":[{},2],"c":3})", 8, 3},
    };
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.name);
        Value v;
        EXPECT_TRUE(v.Empty());
        s.build(v);
        EXPECT_FALSE(v.Empty());
        EXPECT_EQ(v.Items().size(), s.items);
        // Next from index 0 steps over the first item with all it holds, so landing on the end
        // proves that one root spans the whole list.
        EXPECT_EQ(Value::Next(v.Items(), 0), s.items);
        EXPECT_EQ(v.Items()[0].count, s.count);
        EXPECT_EQ(v.ToJson().dump(), s.json);
        // The copy comes before the move, since v is not read again once it has been moved from.
        const Value copy = v;
        EXPECT_EQ(copy.ToJson().dump(), s.json);
        Value moved = std::move(v);
        EXPECT_EQ(moved.ToJson().dump(), s.json);
    }
}

TEST(CallLogTest, CallsKeepEveryArgumentInOrderWhateverTheirNumber) {
    sdkstub::Reset();
    sdkstub::Recorder("test::None").Returns(0);
    {
        sdkstub::Recorder rec("test::Seven");
        int target = 0;
        // The null and the real pointer are told apart later: one prints as null, the other as
        // "<pointer>".
        rec.Int(1).Text("two, longer than a short string").Pointer(nullptr).Pointer(&target);
        rec.Text(nullptr).Int(-6).Int(7);
        rec.Returns(9);
    }
    const auto& calls = sdkstub::Calls();
    // An assertion that stops the test, because the lines below index both entries.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].name, "test::None");
    EXPECT_TRUE(calls[0].args.empty());
    const sdkstub::Call& seven = calls[1];
    EXPECT_EQ(seven.name, "test::Seven");
    EXPECT_EQ(seven.result, 9);
    ASSERT_EQ(seven.args.size(), 7u);
    EXPECT_EQ(seven.args[1].kind, sdkstub::Arg::kText);
    EXPECT_EQ(seven.args[1].text, "two, longer than a short string");
    // A pointer is stored under the integer kind with a nonzero value; only the JSON hides the
    // address, which would differ from run to run.
    EXPECT_EQ(seven.args[3].kind, sdkstub::Arg::kInt);
    EXPECT_NE(seven.args[3].value, 0);
    EXPECT_EQ(seven.args[6].value, 7);
    // The JSON carries name and arguments but not the result, so the 9 is checked on the call
    // itself.
    EXPECT_EQ(sdkstub::CallsToJson().dump(),
              R"([{"call":"test::None","args":[]},)"
              R"({"call":"test::Seven","args":[1,"two, longer than a short string",null,)"
              R"("<pointer>",null,-6,7]}])");
    EXPECT_EQ(sdkstub::Find("test::Seven").size(), 1u);
    // `calls` and `seven` refer into the log, so clearing it has to come after the last read.
    sdkstub::Reset();
}

}  // namespace
