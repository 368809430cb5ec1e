// An argument of an SDK call as the log keeps it: a flat list of items, a
// record or list followed by the items inside it. Writers walk it straight
// to text or JSON; no tree of objects is built for a call (the video window
// tables alone hold thousands of records).
#pragma once

#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace sdkstub {

using Json = nlohmann::ordered_json;

struct Item {
    enum Type : uint8_t { kNull, kInt, kUnsigned, kText, kRecord, kList };
    Type type = kNull;
    // kRecord, kList: the items inside, at every depth (the next sibling is
    // 1 + span further on); kText: the length of the text.
    uint32_t span = 0;
    // kRecord, kList: members or entries directly inside.
    uint32_t count = 0;
    const char* name = nullptr;  // a record member's name (a literal); null elsewhere
    union {
        long long i;           // kInt
        unsigned long long u;  // kUnsigned
        size_t text;           // kText: where the text starts in the value's text
    };
    Item() : i(0) {}
};

class Value {
public:
    void Null(const char* name) { Add(Item::kNull, name); }
    void Int(const char* name, long long v) { Add(Item::kInt, name).i = v; }
    void Unsigned(const char* name, unsigned long long v) { Add(Item::kUnsigned, name).u = v; }
    void Text(const char* name, const char* s, size_t n) {
        Item& item = Add(Item::kText, name);
        item.text = text_.size();
        item.span = static_cast<uint32_t>(n);
        text_.append(s, n);
    }
    void Text(const char* name, const char* s) { Text(name, s, std::strlen(s)); }
    // A record or list: its items follow, then Close with what Open gave.
    size_t Open(const char* name, Item::Type type) {
        Add(type, name);
        return items_.size() - 1;
    }
    void Close(size_t at);
    void Reserve(size_t items) { items_.reserve(items); }

    // No items: a value not described (Settings::describeRecords off).
    bool Empty() const { return items_.empty(); }
    const std::vector<Item>& Items() const { return items_; }
    std::string_view TextOf(const Item& item) const {
        return std::string_view(text_).substr(item.text, item.span);
    }
    // The item after items_[i] and everything inside it.
    static size_t Next(const std::vector<Item>& items, size_t i) {
        const Item& item = items[i];
        return i + 1 + (item.type == Item::kRecord || item.type == Item::kList ? item.span : 0);
    }

    // As one JSON value (null when empty): records as objects in member
    // order, lists as arrays. From items_[i] when given.
    Json ToJson(size_t i = 0) const;

private:
    Item& Add(Item::Type type, const char* name) {
        items_.emplace_back();
        Item& item = items_.back();
        item.type = type;
        item.name = name;
        return item;
    }

    std::vector<Item> items_;
    std::string text_;
};

}  // namespace sdkstub
