// The SDK substitute's call log and the answers it gives.
//
// Every SDK operation records one Call with copies of what it was passed, so
// that tests read records back byte for byte (Arg::As) and the host tool
// prints them by member name (Arg::described).
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "sdkstub/Value.h"

namespace sdkstub {

struct Arg {
    enum Kind { kInt, kText, kNull, kRecord, kArray };
    Kind kind = kNull;
    long long value = 0;         // kInt
    std::string text;            // kText
    std::string_view type;       // kRecord / kArray: the C++ type name (TypeName's)
    std::vector<uint8_t> bytes;  // kRecord / kArray: the bytes pointed to
    size_t count = 0;            // kArray: number of elements
    Value described;             // the argument as the tool prints it

    Json ToJson() const { return described.ToJson(); }

    template <class T>
    T As() const {
        if ((kind != kRecord && kind != kArray) || bytes.size() < sizeof(T))
            throw std::logic_error("argument is not a record of this size");
        T out;
        std::memcpy(static_cast<void*>(&out), bytes.data(), sizeof(T));
        return out;
    }
    template <class T>
    std::vector<T> AsArray() const {
        if ((kind != kRecord && kind != kArray) || bytes.size() % sizeof(T) != 0)
            throw std::logic_error("argument is not an array of this element size");
        std::vector<T> out(bytes.size() / sizeof(T));
        if (!out.empty()) std::memcpy(static_cast<void*>(out.data()), bytes.data(), bytes.size());
        return out;
    }
};

struct Call {
    std::string_view name;  // the literal the recorder was given
    std::vector<Arg> args;
    long long result = 0;
    Json ToJson() const;
};

// What the SDK answers. Reset() restores these defaults.
struct Settings {
    int compileFlagResult = 1;                       // answer to every SetCompileFlag ...
    std::map<int, int> compileFlagResults;           // ... unless this names the flag
    bool storagePresent = true;                      // Ivapi_storage_factory_config exists
    std::map<uint32_t, std::vector<uint8_t>> flash;  // contents by address (0xFF elsewhere)
    std::map<uint32_t, int> flashFailures;           // failing read attempts before success
    uint32_t dlcVersion = 0;                         // vapi_pql::GetDLCVersionInfo
    std::map<int, int> routeModes;                   // route index -> DTV mask bit
    int defaultRouteMode = 1;                        // for routes not listed
    std::set<int> supportedDtvMasks = {1, 2, 4, 8, 16, 32, 64, 128};
    int dtvSupportAnswer = 1;  // IsSupportTheDTVSystemType, supported masks
    // Arg::described of records and arrays; the benchmarks turn it off so
    // that describing them is not timed as part of the library.
    bool describeRecords = true;
};

Settings& Config();
const std::vector<Call>& Calls();
std::vector<const Call*> Find(const std::string& name);
// Clears the log and restores the default settings.
void Reset();
// The whole log as the tool prints it: [{"call": name, "args": [...]}...].
Json CallsToJson();

// Builds one Call; it enters the log when the recorder goes out of scope,
// so an operation records its arguments first and its answer last. A
// temporary recorder, as in `return Recorder(name).Int(n).Returns(1);`,
// enters it at the end of that statement.
class Recorder {
public:
    // name is a literal: the log keeps it, not a copy.
    explicit Recorder(const char* name);
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    Recorder& Int(long long value);
    Recorder& Text(const char* text);
    // A pointer whose target the SDK does not size: the address is kept in
    // Arg::value for tests, the tool prints "<pointer>" (or null).
    Recorder& Pointer(const void* p);
    // A copy of size bytes at data; null data records a null argument.
    // type outlives the log, as TypeName's names do.
    Recorder& Raw(Arg::Kind kind, std::string_view type, const void* data, size_t size,
                  size_t count, Value described);

    template <class T>
    Recorder& Record(const T* record);
    template <class T>
    Recorder& Array(const T* records, size_t count);

    template <class R>
    R Returns(R value) {
        call_.result = static_cast<long long>(value);
        return value;
    }

private:
    static constexpr size_t kArgsReserved = 4;
    Arg& NewArg();

    Call call_;
};

}  // namespace sdkstub

#include "sdkstub/Describe.h"

namespace sdkstub {

// The items one record of T takes, 0 until one is described: every record of
// a type takes as many, so its value has room for them at once, not by
// regrowth through its long arrays.
template <class T>
std::atomic<size_t>& ItemsPerRecord() {
    static std::atomic<size_t> items{0};
    return items;
}

template <class T>
Recorder& Recorder::Record(const T* record) {
    if (record == nullptr) return Raw(Arg::kNull, TypeName<T>(), nullptr, 0, 0, Value());
    Value described;
    if (Config().describeRecords) {
        described.Reserve(ItemsPerRecord<T>().load(std::memory_order_relaxed));
        T copy;
        std::memcpy(static_cast<void*>(&copy), record, sizeof(T));
        Put(described, nullptr, copy);
        ItemsPerRecord<T>().store(described.Items().size(), std::memory_order_relaxed);
    }
    return Raw(Arg::kRecord, TypeName<T>(), record, sizeof(T), 1, std::move(described));
}

template <class T>
Recorder& Recorder::Array(const T* records, size_t count) {
    if (records == nullptr) return Raw(Arg::kNull, TypeName<T>(), nullptr, 0, 0, Value());
    Value list;
    if (Config().describeRecords) {
        const size_t known = ItemsPerRecord<T>().load(std::memory_order_relaxed);
        if (known != 0) list.Reserve(1 + count * known);
        const size_t at = list.Open(nullptr, Item::kList);
        for (size_t i = 0; i < count; ++i) {
            T copy;
            std::memcpy(static_cast<void*>(&copy), records + i, sizeof(T));
            Put(list, nullptr, copy);
            if (i == 0 && known == 0) {
                const size_t items = list.Items().size() - 1;
                list.Reserve(1 + count * items);
                ItemsPerRecord<T>().store(items, std::memory_order_relaxed);
            }
        }
        list.Close(at);
    }
    return Raw(Arg::kArray, TypeName<T>(), records, sizeof(T) * count, count, std::move(list));
}

}  // namespace sdkstub
