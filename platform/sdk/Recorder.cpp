/*
 * Keeps the process-wide log of SDK calls and the settings that steer the substitutes' answers. A
 * Recorder gathers one call's name and arguments in its own Call and moves it into the shared log
 * when destroyed, so an entry appears once its arguments are complete. One mutex guards the
 * append, the search, the JSON export and Reset; Config and Calls hand out references without
 * taking it.
 */
#include "sdkstub/Recorder.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <mutex>

namespace sdkstub {
namespace {

std::mutex g_mutex;
std::vector<Call> g_calls;
Settings g_settings;

}  // namespace

// __cxa_demangle allocates its result with malloc, hence free as the deleter. "9WDTInfo_t" becomes
// "WDTInfo_t"; a name it rejects comes back as given.
std::string Demangle(const char* mangled) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(mangled);
}

// Holds the name and the arguments in call order; the call's answer is not part of the JSON.
Json Call::ToJson() const {
    Json args_json = Json::array();
    for (const Arg& a : args) args_json.push_back(a.ToJson());
    return Json{{"call", name}, {"args", std::move(args_json)}};
}

Settings& Config() { return g_settings; }

const std::vector<Call>& Calls() { return g_calls; }

// The pointers lead into the log itself, so use them before another call is recorded or Reset
// runs: growth of the vector moves the entries.
std::vector<const Call*> Find(const std::string& name) {
    std::vector<const Call*> out;
    std::lock_guard<std::mutex> lock(g_mutex);
    for (const Call& c : g_calls)
        if (c.name == name) out.push_back(&c);
    return out;
}

void Reset() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_calls.clear();
    g_settings = Settings();
}

Json CallsToJson() {
    std::lock_guard<std::mutex> lock(g_mutex);
    Json list = Json::array();
    for (const Call& c : g_calls) list.push_back(c.ToJson());
    return list;
}

Recorder::Recorder(const char* name) { call_.name = name; }

// Entries stand in the order in which recorders are destroyed. A temporary Recorder is logged at
// the end of its full expression, a named one when its scope ends.
Recorder::~Recorder() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_calls.push_back(std::move(call_));
}

Arg& Recorder::NewArg() {
    // Most calls pass a few arguments: one block for them, not one per growth.
    if (call_.args.capacity() == 0) call_.args.reserve(kArgsReserved);
    return call_.args.emplace_back();
}

Recorder& Recorder::Int(long long value) {
    Arg& a = NewArg();
    a.kind = Arg::kInt;
    a.value = value;
    a.described.Int(nullptr, value);
    return *this;
}

Recorder& Recorder::Text(const char* text) {
    Arg& a = NewArg();
    if (text == nullptr) {
        a.kind = Arg::kNull;
        a.described.Null(nullptr);
    } else {
        a.kind = Arg::kText;
        a.text = text;
        a.described.Text(nullptr, a.text.data(), a.text.size());
    }
    return *this;
}

// The address is kept in value, but the description is a fixed text, so described output does not
// change with the address from run to run.
Recorder& Recorder::Pointer(const void* p) {
    Arg& a = NewArg();
    if (p == nullptr) {
        a.kind = Arg::kNull;
        a.described.Null(nullptr);
    } else {
        a.kind = Arg::kInt;
        a.value = static_cast<long long>(reinterpret_cast<uintptr_t>(p));
        a.described.Text(nullptr, "<pointer>");
    }
    return *this;
}

// size is the total in bytes, count the number of elements. The bytes are copied, so the caller's
// data may go afterwards. For null data only the type is kept, and size, count and the description
// passed in are ignored.
Recorder& Recorder::Raw(Arg::Kind kind, std::string_view type, const void* data, size_t size,
                        size_t count, Value described) {
    Arg& a = NewArg();
    a.type = type;
    if (data == nullptr) {
        a.kind = Arg::kNull;
        a.described.Null(nullptr);
    } else {
        a.kind = kind;
        const auto* p = static_cast<const uint8_t*>(data);
        a.bytes.assign(p, p + size);
        a.count = count;
        a.described = std::move(described);
    }
    return *this;
}

}  // namespace sdkstub
