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

// The items of a value, in order; valid until the value changes.
class ItemSpan {
public:
    ItemSpan(const Item* data, size_t size) : data_(data), size_(size) {}
    const Item& operator[](size_t i) const { return data_[i]; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const Item* begin() const { return data_; }
    const Item* end() const { return data_ + size_; }

private:
    const Item* data_;
    size_t size_;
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
    // A record or list: its items follow, then Close with what Open gave
    // (the innermost open one first).
    size_t Open(const char* name, Item::Type type) {
        Item& item = Add(type, name);
        item.span = open_;
        open_ = static_cast<uint32_t>(Size());
        return open_ - 1;
    }
    void Close(size_t at) {
        Item& open = At(at);
        open_ = open.span;
        open.span = static_cast<uint32_t>(Size() - at - 1);
    }
    void Reserve(size_t items) {
        if (items > 1) Spill(items);
    }

    // No items: a value not described (Settings::describeRecords off).
    bool Empty() const { return !single_ && items_.empty(); }
    ItemSpan Items() const {
        return single_ ? ItemSpan(&one_, 1) : ItemSpan(items_.data(), items_.size());
    }
    std::string_view TextOf(const Item& item) const {
        return std::string_view(text_).substr(item.text, item.span);
    }
    // The item after items_[i] and everything inside it.
    static size_t Next(const ItemSpan& items, size_t i) {
        const Item& item = items[i];
        return i + 1 + (item.type == Item::kRecord || item.type == Item::kList ? item.span : 0);
    }

    // As one JSON value (null when empty): records as objects in member
    // order, lists as arrays. From items_[i] when given.
    Json ToJson(size_t i = 0) const;

private:
    size_t Size() const { return single_ ? 1 : items_.size(); }
    Item& At(size_t i) { return single_ ? one_ : items_[i]; }
    Item& Add(Item::Type type, const char* name) {
        Item* item;
        if (!items_.empty()) {  // the common case: a record's or list's next item
            item = &items_.emplace_back();
        } else if (!single_) {
            one_ = Item();
            single_ = true;
            item = &one_;
        } else {
            Spill(4);
            item = &items_.emplace_back();
        }
        if (open_ != 0) ++items_[open_ - 1].count;
        item->type = type;
        item->name = name;
        return *item;
    }
    // Moves the item in place, if any, to the front of items_.
    void Spill(size_t capacity) {
        items_.reserve(capacity);
        if (single_) items_.push_back(one_);
        single_ = false;
    }

    // A value of one item (every scalar argument of a call) keeps it in
    // one_, without a heap block; items_ holds values of more.
    bool single_ = false;
    // 1 + the index of the innermost open record or list, 0 if none. While
    // open, its span holds the same for the one around it and its count
    // grows with each item added directly inside.
    uint32_t open_ = 0;
    Item one_;
    std::vector<Item> items_;
    std::string text_;
};

}  // namespace sdkstub
