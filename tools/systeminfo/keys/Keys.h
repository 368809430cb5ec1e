// systeminfo keys: the board file reference (KeyReference.h) as text, JSON,
// a manual page and JSON Schemas.
#pragma once

#include <cstdio>
#include <string>

#include "KeyReference.h"

namespace tool {
namespace keys {

// systeminfo-board(5) in roff.
void PrintManPage(std::FILE* out, const std::string& version);
// The JSON Schema (draft 2020-12) of the files of one role.
std::string SchemaText(keyref::Role role);

}  // namespace keys
}  // namespace tool
