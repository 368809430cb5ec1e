/*
 * Prints the call log as a text listing, and builds the run's result as one JSON tree. For the
 * listing, PrintCallsText makes an ArgText for each described argument, with one OutBuffer shared
 * by them all. Print picks the layout from the kind of item and calls itself for nested records,
 * while Show writes a value on the current line. Both work on the flat item array, where a value's
 * children follow it directly.
 */
#include "cli/Output.h"

#include <string_view>

#include "cli/JsonText.h"
#include "cli/OutBuffer.h"
#include "session/Explain.h"

namespace tool {
namespace {

using sdkstub::Item;
using sdkstub::Value;

// Long tables of small records (the video window tables hold hundreds)
// print a record per line; shorter ones a member per line.
constexpr size_t kRecordPerLineFrom = 32;

// One argument of the log, walked item by item.
class ArgText {
public:
    // Keeps references to the buffer, the value and the paths, so all three must outlive the
    // object.
    ArgText(OutBuffer& out, const Value& v, const PathMap& paths)
        : out_(out), v_(v), items_(v.Items()), paths_(paths) {}

    // Prints the value at items_[i] under the given name. sources, if not null, is looked up by
    // member name, and just for a record's direct members.
    void Print(const std::string& indent, const std::string& name, size_t i,
               const sdkstub::Json* sources) {
        const Item& item = items_[i];
        // The count is tested first, so short lists skip the scan. A list of 40 small records
        // gives lines such as "arg0[3] = {x = 1, y = 2}"; with 31 it falls to the branches below.
        if (item.type == Item::kList && item.count >= kRecordPerLineFrom && AllSmallRecords(i)) {
            size_t k = 0;
            for (size_t c = i + 1; c < End(i); c = Next(c), ++k) {
                Line(indent, name);
                out_.Put('[');
                out_.Decimal(k);
                out_.Put("] = {");
                for (size_t m = c + 1; m < End(c); m = Next(m)) {
                    if (m != c + 1) out_.Put(", ");
                    out_.Put(items_[m].name);
                    out_.Put(" = ");
                    Show(m);
                }
                out_.Put("}\n");
            }
        } else if (item.type == Item::kRecord) {
            Line(indent, name);
            out_.Put(":\n");
            const std::string inner = indent + "  ";
            for (size_t m = i + 1; m < End(i); m = Next(m)) {
                const char* member = items_[m].name;
                // A member that is itself a record spans several lines, so it has no single line
                // to carry a source and goes to Print instead.
                if (sources != nullptr && sources->is_object() && sources->contains(member) &&
                    items_[m].type != Item::kRecord) {
                    Line(inner, member);
                    out_.Put(" = ");
                    Show(m);
                    out_.Put("  <- ");
                    out_.Put(SourceText((*sources)[member]));
                    out_.Put('\n');
                    continue;
                }
                // Sources stop at this level: nested records are printed without them.
                Print(inner, member, m, nullptr);
            }
        } else if (item.type == Item::kList && item.count > 0 &&
                   items_[i + 1].type == Item::kRecord) {
            // The first element alone decides that the list is printed this way; the count test
            // before it keeps items_[i + 1] inside the list.
            size_t k = 0;
            for (size_t c = i + 1; c < End(i); c = Next(c), ++k)
                Print(indent, name + "[" + std::to_string(k) + "]", c, nullptr);
        } else {
            // Scalars, empty lists and lists that start with something other than a record end up
            // here, on one line.
            Line(indent, name);
            out_.Put(" = ");
            Show(i);
            out_.Put('\n');
        }
    }

private:
    size_t Next(size_t i) const { return Value::Next(items_, i); }
    size_t End(size_t i) const { return Next(i); }

    void Line(const std::string& indent, std::string_view name) {
        out_.Put(indent);
        out_.Put(name);
    }

    // A list of records whose members are all scalars.
    bool AllSmallRecords(size_t i) const {
        for (size_t c = i + 1; c < End(i); c = Next(c)) {
            // A nested record or list would not fit the one-line form, which opens a single pair
            // of braces per record.
            if (items_[c].type != Item::kRecord) return false;
            for (size_t m = c + 1; m < End(c); m = Next(m))
                if (items_[m].type == Item::kRecord || items_[m].type == Item::kList) return false;
        }
        return true;
    }

    // Numbers, nulls and lists of them: written as compact JSON here.
    bool Plain(size_t i) const {
        // Moves by one item, not by Next, so that a text deep inside nested lists is found as
        // well.
        for (size_t c = i; c < End(i); ++c)
            if (items_[c].type == Item::kText || items_[c].type == Item::kRecord) return false;
        return true;
    }

    // Meant for values that Plain accepts: any type without a case here, a text included, would
    // come out as null.
    void Compact(size_t i) {
        const Item& item = items_[i];
        switch (item.type) {
            case Item::kInt:
                out_.Decimal(item.i);
                return;
            case Item::kUnsigned:
                out_.Decimal(item.u);
                return;
            case Item::kList:
                out_.Put('[');
                for (size_t c = i + 1; c < End(i); c = Next(c)) {
                    if (c != i + 1) out_.Put(',');
                    Compact(c);
                }
                out_.Put(']');
                return;
            default:
                out_.Put("null");
        }
    }

    // As TextValue prints the JSON it stands for.
    void Show(size_t i) {
        // The type tests spare single numbers and nulls the scan in Plain. Avoiding the Json tree
        // matters for long number lists, and paths need no mapping where there is no text.
        const Item::Type type = items_[i].type;
        if (type == Item::kInt || type == Item::kUnsigned || type == Item::kNull || Plain(i))
            return Compact(i);
        sdkstub::Json j = v_.ToJson(i);
        paths_.Apply(j);
        out_.Put(TextValue(j));
    }

    OutBuffer& out_;
    const sdkstub::Value& v_;
    const sdkstub::ItemSpan items_;
    const PathMap& paths_;
};

}  // namespace

void PrintCallsText(std::FILE* file, const std::vector<sdkstub::Call>& calls, const PathMap& paths,
                    const sdkstub::Json* sources) {
    OutBuffer out(file);
    for (size_t c = 0; c < calls.size(); ++c) {
        out.Put(calls[c].name);
        out.Put('\n');
        const std::vector<sdkstub::Arg>& args = calls[c].args;
        for (size_t i = 0; i < args.size(); ++i) {
            // Both indexes are checked, so a call or argument that sources does not cover is
            // printed without them.
            const sdkstub::Json* argSources =
                sources != nullptr && c < sources->size() && i < (*sources)[c].size()
                    ? &(*sources)[c][i]
                    : nullptr;
            const std::string name = "arg" + std::to_string(i);
            if (args[i].described.Empty()) {
                out.Put("  " + name + " = null\n");
                continue;
            }
            // Index 0 is the argument's outermost item; the empty case was handled above, so it
            // exists.
            ArgText(out, args[i].described, paths).Print("  ", name, 0, argSources);
        }
    }
}

sdkstub::Json RunDocument(const sdkstub::Json& calls, const char* fatalSignature, int fatalLine,
                          const FailingPlace* place) {
    sdkstub::Json doc = sdkstub::Json::object();
    // A non-null signature is what marks the run as fatal, here and for the "fatal" member below,
    // so the two agree.
    doc["status"] = fatalSignature != nullptr ? "fatal" : "ok";
    doc["calls"] = calls;
    if (fatalSignature != nullptr)
        doc["fatal"] = sdkstub::Json{
            {"signature", fatalSignature},
            {"line", fatalLine},
            {"file", place != nullptr ? sdkstub::Json(place->file) : sdkstub::Json()},
            {"key", place != nullptr && !place->key.empty() ? sdkstub::Json(place->key)
                                                            : sdkstub::Json()}};
    else
        doc["fatal"] = nullptr;
    return doc;
}

}  // namespace tool
