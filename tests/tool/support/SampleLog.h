// An SDK call log with every kind of argument, recorded through the SDK
// substitute's recorder with record types of the tests' own: numbers at
// their bounds, texts to escape (one not UTF-8), null, pointers, records
// nested in records and in lists, an empty list, a table long enough to be
// listed a record per line, a call without arguments. Texts starting with
// /overlay stand for paths under an overlay root (the last one not UTF-8).
#pragma once

#include <cstdint>
#include <cstring>

#include "sdkstub/Recorder.h"

namespace samplelog {

struct Inner {
    int16_t level;
    uint8_t bytes[3];
};
struct Outer {
    char name[8];
    uint32_t big;
    Inner inner;
    Inner table[2][2];
    const void* pointer;
};
struct Small {
    uint16_t a;
    int8_t b;
};

inline void Describe(const Inner& r, sdkstub::Value& v) {
    SDK_M(v, r, level);
    SDK_M(v, r, bytes);
}
inline void Describe(const Outer& r, sdkstub::Value& v) {
    SDK_M(v, r, name);
    SDK_M(v, r, big);
    SDK_M(v, r, inner);
    SDK_M(v, r, table);
    SDK_M(v, r, pointer);
    v.Text("text", "q\"b\\s/\x01 \xff");
}
inline void Describe(const Small& r, sdkstub::Value& v) {
    SDK_M(v, r, a);
    SDK_M(v, r, b);
}

// Clears the log and records the sample.
inline void Record() {
    sdkstub::Reset();
    Outer o{};
    std::memcpy(o.name, "PNL\xc3\xa9", 5);
    o.big = 4294967295u;
    o.inner = {-32768, {0, 128, 255}};
    o.pointer = &o;
    const Inner inners[3] = {{1, {1, 2, 3}}, {-1, {4, 5, 6}}, {7, {7, 8, 9}}};
    Small smalls[32];
    for (int i = 0; i < 32; ++i)
        smalls[i] = {static_cast<uint16_t>(65535 - i), static_cast<int8_t>(-i)};
    {
        sdkstub::Recorder rec("vapi::Set");
        rec.Int(-9223372036854775807LL - 1).Int(9223372036854775807LL).Text("").Text(nullptr);
        rec.Text("/overlay/config/sys.ini").Text("/overlayx/a").Pointer(&o).Pointer(nullptr);
        rec.Record(&o).Record(static_cast<const Outer*>(nullptr));
        rec.Array(inners, 3).Array(inners, 0).Array(smalls, 32).Text("/overlay/caf\xe9");
    }
    { sdkstub::Recorder rec("none"); }
}

}  // namespace samplelog
