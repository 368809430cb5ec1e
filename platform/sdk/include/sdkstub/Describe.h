// Turning SDK records into JSON objects keyed by member name.
//
// A record type gets a describer in the global namespace, beside its type
// (found by argument-dependent lookup):
//
//   sdkstub::Json Describe(const VAPI_PanelType& r) {
//       sdkstub::Json j = sdkstub::Json::object();
//       SDK_M(j, r, m_wPanelWidth);   // scalars, arrays, nested records
//       return j;
//   }
//
// SDK_M copies the member's bytes out first, so packed members are safe.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <type_traits>

#include <nlohmann/json.hpp>

namespace sdkstub {

using Json = nlohmann::ordered_json;

std::string Demangle(const char* mangled);

template <class T>
std::string TypeName() {
    return Demangle(typeid(T).name());
}

// Scalars described as themselves, so that tables of plain numbers work too.
template <class T, std::enable_if_t<std::is_arithmetic_v<T> || std::is_enum_v<T>, int> = 0>
Json Describe(const T& v) {
    if constexpr (std::is_enum_v<T>)
        return static_cast<long long>(v);
    else if constexpr (sizeof(T) == 1 && std::is_integral_v<T>)
        return static_cast<int>(v);
    else
        return v;
}

template <class A>
Json FromBytes(const char* p) {
    if constexpr (std::is_array_v<A>) {
        using E = std::remove_extent_t<A>;
        constexpr size_t n = std::extent_v<A>;
        if constexpr (std::is_same_v<E, char>) {
            size_t len = 0;
            while (len < n && p[len] != '\0') ++len;
            return std::string(p, len);
        } else {
            Json list = Json::array();
            for (size_t i = 0; i < n; ++i) list.push_back(FromBytes<E>(p + i * sizeof(E)));
            return list;
        }
    } else if constexpr (std::is_pointer_v<A>) {
        A v;
        std::memcpy(&v, p, sizeof v);
        if (v == nullptr) return nullptr;
        return "<pointer>";
    } else {
        A v;
        std::memcpy(static_cast<void*>(&v), p, sizeof v);
        return Describe(v);
    }
}

}  // namespace sdkstub

#define SDK_M(j, r, m)                                                                 \
    ((j)[#m] = ::sdkstub::FromBytes<decltype(std::decay_t<decltype(r)>::m)>(           \
         reinterpret_cast<const char*>(&(r)) + offsetof(std::decay_t<decltype(r)>, m)))
