/*
 * Turns a Value, a flat list of items in which a container is followed directly by its contents,
 * into nested JSON. ToJson checks the start index and ItemToJson descends from there.
 */
#include "sdkstub/Value.h"

namespace sdkstub {
namespace {

Json ItemToJson(const Value& v, size_t i) {
    const ItemSpan items = v.Items();
    const Item& item = items[i];
    switch (item.type) {
        case Item::kNull:
            return nullptr;
        case Item::kInt:
            return item.i;
        case Item::kUnsigned:
            return item.u;
        case Item::kText:
            return std::string(v.TextOf(item));
        case Item::kRecord: {
            Json j = Json::object();
            // Next skips an item with all it contains. For a record at 0 with a number at 1 and a
            // list at 2 holding items 3 and 4, c takes 1, then 2, and stops at 5.
            for (size_t c = i + 1; c < Value::Next(items, i); c = Value::Next(items, c))
                j[items[c].name] = ItemToJson(v, c);
            return j;
        }
        case Item::kList: {
            Json j = Json::array();
            for (size_t c = i + 1; c < Value::Next(items, i); c = Value::Next(items, c))
                j.push_back(ItemToJson(v, c));
            return j;
        }
    }
    return nullptr;
}

}  // namespace

// An index past the end, including 0 on an empty Value, gives JSON null.
Json Value::ToJson(size_t i) const { return i < Size() ? ItemToJson(*this, i) : Json(nullptr); }

}  // namespace sdkstub
