#include "sdkstub/Value.h"

namespace sdkstub {
namespace {

Json ItemToJson(const Value& v, size_t i) {
    const std::vector<Item>& items = v.Items();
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

void Value::Close(size_t at) {
    Item& open = items_[at];
    open.span = static_cast<uint32_t>(items_.size() - at - 1);
    open.count = 0;
    for (size_t c = at + 1; c < items_.size(); c = Next(items_, c)) ++open.count;
}

Json Value::ToJson(size_t i) const {
    return i < items_.size() ? ItemToJson(*this, i) : Json(nullptr);
}

}  // namespace sdkstub
