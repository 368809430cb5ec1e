// The INI reader against Debian's iniparser_load, slot by slot, on every
// input whose lines fit that parser's buffer: the same failure, or the same
// entries, values, hashes, slot order and storage size. Every input also
// checks the reader's own promises: its line table names the line of each
// entry's last occurrence, asking for the occurrences changes nothing, the
// search for one key's last line agrees with the full list, and so does the
// lookup of one key without a dictionary with the dictionary's.
#include <cstdarg>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "IniAccess.h"
#include "IniReader.h"
#include "IniparserCompat.h"

namespace {

int Quiet(const char*, ...) { return 0; }

// True when iniparser's 1024-byte line buffer holds every line it would
// read: each run of lines continued with '\', together with the line that
// ends it, stays well under the buffer (the raw bytes bound what it keeps).
bool FitsReferenceBuffer(const std::string& bytes) {
    size_t run = 0;
    for (size_t pos = 0; pos < bytes.size();) {
        size_t end = bytes.find('\n', pos);
        end = end == std::string::npos ? bytes.size() : end + 1;
        run += end - pos;
        if (run > 1000) return false;
        size_t last = end;
        while (last > pos && std::strchr(" \t\r\n\v\f", bytes[last - 1]) != nullptr) --last;
        const bool continued = last > pos && bytes[last - 1] == '\\';
        if (!continued) run = 0;
        pos = end;
    }
    return true;
}

void SameDictionary(const dictionary* a, const dictionary* b) {
    FUZZ_CHECK(a->n == b->n);
    FUZZ_CHECK(a->size == b->size);
    for (ssize_t i = 0; i < a->size; ++i) {
        FUZZ_CHECK((a->key[i] == nullptr) == (b->key[i] == nullptr));
        if (a->key[i] == nullptr) continue;
        FUZZ_CHECK(std::strcmp(a->key[i], b->key[i]) == 0);
        FUZZ_CHECK(a->hash[i] == b->hash[i]);
        FUZZ_CHECK((a->val[i] == nullptr) == (b->val[i] == nullptr));
        if (a->val[i] != nullptr) FUZZ_CHECK(std::strcmp(a->val[i], b->val[i]) == 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Setup();
    fuzz::Root();
    iniparser_set_error_callback(Quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    ini::Reading plain = ini::Parse(bytes.data(), bytes.size(), false);
    ini::Reading detailed = ini::Parse(bytes.data(), bytes.size(), true);

    FUZZ_CHECK((plain.dict == nullptr) == (detailed.dict == nullptr));
    FUZZ_CHECK((plain.dict == nullptr) == !plain.problems.empty());
    // A plain load stores key lines a few lines late: its problems and their
    // order are still the detailed parse's.
    FUZZ_CHECK(plain.problems.size() == detailed.problems.size());
    for (size_t i = 0; i < plain.problems.size() && i < detailed.problems.size(); ++i) {
        FUZZ_CHECK(plain.problems[i].line == detailed.problems[i].line);
        FUZZ_CHECK(plain.problems[i].what == detailed.problems[i].what);
        FUZZ_CHECK(plain.problems[i].text == detailed.problems[i].text);
    }
    if (plain.dict != nullptr) {
        SameDictionary(plain.dict, detailed.dict);
        FUZZ_CHECK(plain.lines == detailed.lines);
        FUZZ_CHECK(plain.lines.size() == static_cast<size_t>(plain.dict->n));
        for (int slot = 0; slot < plain.dict->n; ++slot) {
            int line = 0;
            for (const ini::Occurrence& o : detailed.occurrences)
                if (o.key == plain.dict->key[slot]) line = o.line;
            FUZZ_CHECK(line == plain.lines[slot]);
            FUZZ_CHECK(line >= 1 && line <= plain.physicalLines);
        }
    }
    // The search for one key's last line finds what the full list ends with.
    for (size_t i = 0; i < detailed.occurrences.size() && i < 16; ++i) {
        const std::string& key = detailed.occurrences[i].key;
        const ini::Occurrence* last = nullptr;
        for (const ini::Occurrence& o : detailed.occurrences)
            if (o.key == key) last = &o;
        ini::Occurrence found;
        FUZZ_CHECK(ini::FindLast(bytes.data(), bytes.size(), key, &found));
        FUZZ_CHECK(found.line == last->line && found.lastLine == last->lastLine);
        FUZZ_CHECK(found.begin == last->begin && found.end == last->end);
        FUZZ_CHECK(found.section == last->section && found.text == last->text);
        FUZZ_CHECK(found.value == last->value && found.written == last->written);
        FUZZ_CHECK(found.sectionWritten == last->sectionWritten);
        FUZZ_CHECK(found.valueBegin == last->valueBegin && found.valueEnd == last->valueEnd);
    }

    // The lookup of one key without a dictionary answers as the dictionary
    // does; it leaves a file that loads to Parse only when its key lines
    // repeat section names by the tens of KiB.
    size_t repeatedNames = 0;
    for (const ini::Occurrence& o : detailed.occurrences)
        if (!o.section) repeatedNames += o.key.size() - o.written.size() - 1;
    for (size_t i = 0; i < detailed.occurrences.size() && i < 16; ++i) {
        const std::string& key = detailed.occurrences[i].key;
        std::string value;
        const ini::Found found = ini::LookUp(bytes.data(), bytes.size(), key.c_str(), &value);
        if (plain.dict == nullptr || found == ini::Found::kUnsure) {
            FUZZ_CHECK(found == ini::Found::kUnsure);
            FUZZ_CHECK(plain.dict == nullptr || repeatedNames >= 32 * 1024);
            continue;
        }
        const char* want = ini::GetString(plain.dict, key.c_str(), nullptr);
        FUZZ_CHECK(found == (want != nullptr ? ini::Found::kValue : ini::Found::kNone));
        if (want != nullptr) FUZZ_CHECK(value == want);
    }

    if (FitsReferenceBuffer(bytes)) {
        fuzz::WriteFile("/config/r.ini", bytes);
        dictionary* ref = iniparser_load(fuzz::Path("/config/r.ini").c_str());
        FUZZ_CHECK((ref == nullptr) == (plain.dict == nullptr));
        if (ref != nullptr) SameDictionary(ref, plain.dict);
        iniparser_freedict(ref);
    }
    iniparser_freedict(plain.dict);
    iniparser_freedict(detailed.dict);
    return 0;
}
