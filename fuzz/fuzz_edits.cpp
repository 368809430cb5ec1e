// The edits and the start-up check on generated trees. Input: one byte
// choosing the harness (even: an edit, odd: the start-up check), then its
// bytes.
//
// Edit: a key selector byte, then the file's text, NUL, the value, and
// optionally NUL and a key of its own (else the selector picks one of the
// file's keys). The text is signed when the first byte's bit 1 is set; bit
// 2 makes the edit sign the file as the edit operations do (a trailer added
// where it had none). After IniSetStr succeeds the file loads with the key
// set to the value and every other entry as it was, and passes its check
// when it carried a trailer or was signed by the edit; after a refusal the
// file is as it was.
//
// Start-up check: a byte per file of the set and per backup (how it is
// stored: signed, damaged, missing, or a link to a signed file), a byte per
// path the model INI names (how it is written) and a byte of keys left out,
// then the files' extra texts separated by NUL. Afterwards every file of
// the set and its backup pass their check (a valid trailer, and they load),
// or the check ended fatally at a documented line whose condition holds.
//
// Either way nothing is left behind in the folders.
#include <iniparser/iniparser.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "FuzzSupport.h"
#include "IniAccess.h"
#include "IniEdit.h"
#include "SystemInfo.h"
#include "Trailer.h"
#include "integrity/Integrity.h"
#include "sdkstub/Recorder.h"

namespace fs = std::filesystem;

namespace {

std::string Signed(const std::string& text) {
    return text + trailer::Text(trailer::Checksum(text.data(), text.size()));
}

// Removes the folders of the previous input.
void ClearTree() {
    std::error_code ec;
    for (const char* top : {"/config", "/CustomerBackup", "/f.ini"})
        fs::remove_all(fuzz::Path(top), ec);
}

// No writer's temporary file, nor any other name starting with '.' (the
// generated trees have none), anywhere under the folders.
void ExpectNothingLeftBehind() {
    std::error_code ec;
    for (const char* top : {"/config", "/CustomerBackup"}) {
        if (!fs::exists(fuzz::Path(top), ec)) continue;
        for (auto it = fs::recursive_directory_iterator(fuzz::Path(top), ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            FUZZ_CHECK(it->path().filename().string()[0] != '.');
        }
    }
}

// Entries of a dictionary, "section:key" (or "section") -> value.
struct Entry {
    std::string key;
    bool hasValue;
    std::string value;
};
std::vector<Entry> Entries(const dictionary* d) {
    std::vector<Entry> out;
    for (int i = 0; i < d->size; ++i) {
        if (d->key[i] == nullptr) continue;
        out.push_back({d->key[i], d->val[i] != nullptr, d->val[i] != nullptr ? d->val[i] : ""});
    }
    return out;
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

void Edit(SystemInfo* si, bool sign, bool signEdit, const uint8_t* data, size_t size) {
    if (size < 1) return;
    const uint8_t selector = data[0];
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t end = rest.find('\0');
    if (end == std::string::npos) return;
    const std::string body = rest.substr(0, end);
    std::string value = rest.substr(end + 1);
    std::string key;
    if (const size_t k = value.find('\0'); k != std::string::npos) {
        key = value.substr(k + 1);
        value.resize(k);
        if (key.find('\0') != std::string::npos) return;
    }

    const std::string path = "/config/panel/e.ini";
    const std::string bytes = sign ? Signed(body) : body;
    fuzz::WriteFile(path, bytes);
    dictionary* before = ini::Load(path.c_str());
    if (key.empty()) {
        if (before == nullptr) return;
        std::vector<std::string> keys;
        for (const Entry& e : Entries(before))
            if (e.hasValue) keys.push_back(e.key);
        if (keys.empty()) {
            iniparser_freedict(before);
            return;
        }
        key = keys[selector % keys.size()];
    }
    const bool hadTrailer =
        bytes.size() > trailer::kSize &&
        trailer::HasMarker(
            reinterpret_cast<const unsigned char*>(bytes.data()) + bytes.size() - trailer::kSize,
            trailer::kSize);

    std::string p = path, k = key, v = value;
    const bool done = signEdit ? ini::SetInFile(path.c_str(), key.c_str(), value.c_str(), true)
                               : si->IniSetStr(&p[0], &k[0], &v[0]) == 1;
    if (!done) {
        FUZZ_CHECK(fuzz::ReadFile(path) == bytes);
    } else {
        FUZZ_CHECK(before != nullptr);
        if (hadTrailer || (signEdit && fuzz::ReadFile(path).size() > trailer::kSize))
            FUZZ_CHECK(si->iniparser_CheckCS(path.c_str()) == 1);
        dictionary* after = ini::Load(path.c_str());
        FUZZ_CHECK(after != nullptr);
        const char* now = ini::GetString(after, key.c_str(), nullptr);
        FUZZ_CHECK(now != nullptr && value == now);
        // Every other entry as it was, and no entry more or less.
        const std::string edited = Lower(key);
        const std::vector<Entry> was = Entries(before), is = Entries(after);
        FUZZ_CHECK(was.size() == is.size());
        for (const Entry& e : was) {
            if (e.key == edited) continue;
            bool same = false;
            for (const Entry& f : is)
                if (f.key == e.key) same = f.hasValue == e.hasValue && f.value == e.value;
            FUZZ_CHECK(same);
        }
        iniparser_freedict(after);
    }
    if (before != nullptr) iniparser_freedict(before);
}

// The files of the start-up check in its order, as integrity::CheckIniSet
// walks them: the model INI's key naming each, its backup kind (0: its
// own backup) and the lines of a missing key and of a file and backup both
// damaged.
struct Step {
    const char* key;     // in the model INI; null: fixed path or sys.ini's key
    const char* folder;  // under /config and /CustomerBackup
    int kind;
    int missingLine, damagedLine;
};
const Step kSteps[] = {
    {nullptr, nullptr, 0, 0, 946},     // /config/sys.ini
    {nullptr, nullptr, 0, 0, 974},     // /config/board.ini
    {nullptr, "model", 1, 987, 1023},  // sys.ini's model:gModelName
    {"DLC:m_pDLCName", "DLC", 3, 1031, 1067},
    {"ColorMatrix:MatrixName", "ColorMatrix", 4, 1077, 1114},
    {"panel:m_pPanelName", "panel", 2, 1125, 1161},
    {"PcModeTable:m_pPcModeTable", "pcmode", 5, 1175, 1212},
};
constexpr int kStepCount = sizeof kSteps / sizeof kSteps[0];
constexpr int kBackupLine = 834;  // a path without '/' has no backup path

// How the model INI writes the path of step s (folder f): all inside the
// tree, so that every repair can take place.
std::string PathOf(uint8_t how, const char* folder) {
    const std::string f = folder;
    switch (how % 4) {
        case 0:
            return "/config/" + f + "/f.ini";
        case 1:
            return "/config/" + f + "/../" + f + "/./f.ini";
        case 2:
            return "config/" + f + "/f.ini";  // taken under the root
        default:
            return "f.ini";  // no folder: no backup path
    }
}

// Stores text at a board path as how says: signed, damaged (a trailer that
// does not match), missing, or a link to a signed file beside the folders.
void Store(const std::string& path, uint8_t how, const std::string& text, int index) {
    switch (how % 4) {
        case 0:
            fuzz::WriteFile(path, Signed(text));
            break;
        case 1: {
            std::string bytes = Signed(text);
            bytes[bytes.size() - 1] = bytes[bytes.size() - 1] == '0' ? '1' : '0';
            fuzz::WriteFile(path, bytes);
            break;
        }
        case 2:
            break;
        default: {
            const std::string target = "/config/real/" + std::to_string(index) + ".ini";
            fuzz::WriteFile(target, Signed(text));
            std::error_code ec;
            fs::create_directories(fs::path(fuzz::Path(path)).parent_path(), ec);
            fs::create_symlink(fuzz::Path(target), fuzz::Path(path), ec);
            break;
        }
    }
}

void StartupCheck(SystemInfo* si, const uint8_t* data, size_t size) {
    // A byte per file, per backup, per path the set names, and the keys left out.
    constexpr size_t kHeader = 2 * kStepCount + (kStepCount - 2) + 1;
    if (size < kHeader) return;
    const uint8_t* fileHow = data;
    const uint8_t* backupHow = data + kStepCount;
    const uint8_t* pathHow = data + 2 * kStepCount;
    const uint8_t leftOut = data[kHeader - 1];
    std::vector<std::string> extra;
    std::string rest(reinterpret_cast<const char*>(data + kHeader), size - kHeader);
    for (size_t at = 0;;) {
        const size_t nul = rest.find('\0', at);
        extra.push_back(rest.substr(at, nul == std::string::npos ? nul : nul - at));
        if (nul == std::string::npos) break;
        at = nul + 1;
    }
    extra.resize(kStepCount);

    std::error_code ec;
    for (const Step& s : kSteps)
        if (s.folder != nullptr)
            fs::create_directories(fuzz::Path("/CustomerBackup/") + s.folder, ec);
    std::string path[kStepCount];
    path[0] = "/config/sys.ini";
    path[1] = "/config/board.ini";
    path[2] = PathOf(pathHow[0], "model");
    std::string modelText;
    for (int s = 3; s < kStepCount; ++s) {
        path[s] = PathOf(pathHow[s - 2], kSteps[s].folder);
        if (leftOut & (1u << s)) continue;
        const std::string k = kSteps[s].key;
        const size_t colon = k.find(':');
        modelText +=
            "[" + k.substr(0, colon) + "]\n" + k.substr(colon + 1) + " = " + path[s] + "\n";
    }
    std::string texts[kStepCount];
    // The generated keys after the extra text, so that they are the ones
    // a load keeps.
    texts[0] = extra[0] + (leftOut & 1u ? "" : "\n[model]\ngModelName = " + path[2] + "\n");
    texts[1] = extra[1];
    texts[2] = extra[2] + "\n" + modelText;
    for (int s = 3; s < kStepCount; ++s) texts[s] = extra[s];
    for (int s = 0; s < kStepCount; ++s) {
        fs::create_directories(fs::path(fuzz::Path("/" + path[s])).parent_path(), ec);
        Store(path[s][0] == '/' ? path[s] : "/" + path[s], fileHow[s], texts[s], s);
        if (kSteps[s].kind != 0 && path[s].find('/') != std::string::npos)
            Store(integrity::BackupPath(path[s].c_str(), kSteps[s].kind), backupHow[s], texts[s],
                  kStepCount + s);
    }

    // As the start-up loads them: the model INI that sys.ini names.
    si->m_pSysIni = ini::Load("/config/sys.ini");
    const char* model = ini::GetString(si->m_pSysIni, "model:gModelName", nullptr);
    si->m_pModelIni = model != nullptr ? ini::Load(model) : nullptr;
    // An extra text may still name a path of its own (a line continued
    // into the generated ones); then whether a repair can take place is
    // not known, and only the end of the run is checked.
    bool generated = model == nullptr || model == path[2];
    for (int s = 3; s < kStepCount; ++s) {
        const char* named = ini::GetString(si->m_pModelIni, kSteps[s].key, nullptr);
        generated = generated && (named == nullptr || named == path[s]);
    }
    // What the check takes for a sound file: a valid trailer, and it loads.
    const auto valid = [si](const std::string& p) {
        if (si->iniparser_CheckCS(p.c_str()) != 1) return false;
        dictionary* d = ini::Load(p.c_str());
        if (d == nullptr) return false;
        iniparser_freedict(d);
        return true;
    };
    const auto backupOf = [&path](int s) {
        return kSteps[s].kind == 0 ? path[s]
                                   : integrity::BackupPath(path[s].c_str(), kSteps[s].kind);
    };
    try {
        si->CheckIniCS();
        for (int s = 0; s < kStepCount && generated; ++s) {
            FUZZ_CHECK(valid(path[s]));
            FUZZ_CHECK(valid(backupOf(s)));
        }
    } catch (const fuzz::FatalEnd& end) {
        if (generated) {
            FUZZ_CHECK(std::strcmp(end.signature, "VAPI_BOOL SystemInfo::CheckIniCS()") == 0 ||
                       end.line == kBackupLine);
            // The steps before the fatal one were settled; the fatal one's
            // condition holds.
            int s = 0;
            while (s < kStepCount && end.line != kSteps[s].missingLine &&
                   end.line != kSteps[s].damagedLine &&
                   !(end.line == kBackupLine && path[s].find('/') == std::string::npos))
                ++s;
            FUZZ_CHECK(s < kStepCount);
            for (int earlier = 0; earlier < s; ++earlier) {
                FUZZ_CHECK(valid(path[earlier]));
                FUZZ_CHECK(valid(backupOf(earlier)));
            }
            if (end.line == kSteps[s].damagedLine) {
                FUZZ_CHECK(!valid(path[s]));
                FUZZ_CHECK(!valid(backupOf(s)));
            } else if (end.line == kSteps[s].missingLine) {
                const dictionary* d = s == 2 ? si->m_pSysIni : si->m_pModelIni;
                const char* key = s == 2 ? "model:gModelName" : kSteps[s].key;
                FUZZ_CHECK(ini::GetString(d, key, nullptr) == nullptr);
            }
        }
    }
    for (dictionary** d : {&si->m_pSysIni, &si->m_pModelIni}) {
        if (*d != nullptr) iniparser_freedict(*d);
        *d = nullptr;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Setup();
    fuzz::Root();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    ClearTree();
    sdkstub::Reset();
    SystemInfo* si = SystemInfo::GetInstance();
    try {
        if (data[0] % 2 == 0)
            Edit(si, (data[0] & 2) != 0, (data[0] & 4) != 0, data + 1, size - 1);
        else
            StartupCheck(si, data + 1, size - 1);
    } catch (const fuzz::FatalEnd&) {
        // An edit is never fatal.
        FUZZ_CHECK(data[0] % 2 != 0);
    }
    ExpectNothingLeftBehind();
    delete si;
    return 0;
}
