// What a reader of the reference wants to know of one entry, worked out from
// it once for every output (text, JSON, manual page, schema, lint, serve):
// the values its member keeps, its default as the member holds it, what its
// absence does.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "KeyReference.h"

namespace tool {
namespace keys {

using Json = nlohmann::ordered_json;

// The values that survive in the member: an integer entry whose member of
// 1, 2 or 4 bytes keeps its low bits; false otherwise.
bool MemberRange(const keyref::Entry& e, long long* min, long long* max);
// "8-bit unsigned member: 0 to 255"; empty when no range applies.
std::string RangeText(const keyref::Entry& e);
// "-1 (255 in its 8-bit member)", "'' (empty)", "none (null)".
std::string DefaultText(const keyref::Entry& e);
// What a missing key does: the default, the step's own fallback, the fatal line.
std::string MissingText(const keyref::Entry& e);
// One example value of the entry's form.
std::string ExampleValue(const keyref::Entry& e);
// The entry as a JSON object.
Json EntryJson(const keyref::Entry& e);

}  // namespace keys
}  // namespace tool
