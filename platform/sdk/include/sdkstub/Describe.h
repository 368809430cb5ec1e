// Turning SDK records into values keyed by member name.
//
// A record type gets a describer in the global namespace, beside its type
// (found by argument-dependent lookup), that adds its members in order:
//
//   void Describe(const VAPI_PanelType& r, sdkstub::Value& v) {
//       SDK_M(v, r, m_wPanelWidth);   // scalars, arrays, nested records
//   }
//
// SDK_M copies the member's bytes out first, so packed members are safe.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <type_traits>

#include "sdkstub/Value.h"

namespace sdkstub {

std::string Demangle(const char* mangled);

// Demangled once per type: records are logged by the hundred per start-up.
template <class T>
const std::string& TypeName() {
    static const std::string name = Demangle(typeid(T).name());
    return name;
}

// Adds v under name: scalars as numbers (bytes and enums signed, as the
// JSON of the log has always had them), records through their describer.
template <class T>
void Put(Value& out, const char* name, const T& v) {
    if constexpr (std::is_enum_v<T>) {
        out.Int(name, static_cast<long long>(v));
    } else if constexpr (std::is_integral_v<T>) {
        static_assert(!std::is_same_v<T, bool>, "no SDK record holds a C++ bool");
        if constexpr (sizeof(T) == 1 || std::is_signed_v<T>)
            out.Int(name, static_cast<long long>(v));
        else
            out.Unsigned(name, static_cast<unsigned long long>(v));
    } else {
        static_assert(std::is_class_v<T>, "an SDK member is a number, an array or a record");
        const size_t at = out.Open(name, Item::kRecord);
        Describe(v, out);
        out.Close(at);
    }
}

// The member of type A whose bytes start at p: char arrays as text up to
// their first NUL, other arrays as lists, pointers as "<pointer>" or null
// (what they point to is not the record's).
template <class A>
void PutBytes(Value& out, const char* name, const char* p) {
    if constexpr (std::is_array_v<A>) {
        using E = std::remove_extent_t<A>;
        constexpr size_t n = std::extent_v<A>;
        if constexpr (std::is_same_v<E, char>) {
            size_t len = 0;
            while (len < n && p[len] != '\0') ++len;
            out.Text(name, p, len);
        } else {
            const size_t at = out.Open(name, Item::kList);
            for (size_t i = 0; i < n; ++i) PutBytes<E>(out, nullptr, p + i * sizeof(E));
            out.Close(at);
        }
    } else if constexpr (std::is_pointer_v<A>) {
        A v;
        std::memcpy(&v, p, sizeof v);
        if (v == nullptr)
            out.Null(name);
        else
            out.Text(name, "<pointer>");
    } else {
        A v;
        std::memcpy(static_cast<void*>(&v), p, sizeof v);
        Put(out, name, v);
    }
}

}  // namespace sdkstub

#define SDK_M(v, r, m)                                            \
    (::sdkstub::PutBytes<decltype(std::decay_t<decltype(r)>::m)>( \
        (v), #m, reinterpret_cast<const char*>(&(r)) + offsetof(std::decay_t<decltype(r)>, m)))
