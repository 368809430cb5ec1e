// Damaged board files on the example board, one file at a time. Each row
// names the end the start-up configuration must reach: the whole sequence,
// or the fatal configuration error line of the required file or key that
// the damage took away. Never a crash: the sanitizer builds run these too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "BoardTree.h"
#include "FatalTest.h"
#include "SystemInfo.h"
#include "sdkstub/Recorder.h"

using testsupport::FatalLine;

namespace {

enum class Damage {
    kEmpty,
    kTruncated,       // the first half of the bytes
    kGarbage,         // 4 KiB of random bytes in place of the file
    kNulByte,         // a NUL byte in the middle
    kLongLine,        // a comment line of 5000 characters after the first line
    kTenThousand,     // every plain number replaced by 10,000 digits
    kHuge,            // every plain number replaced by 900 digits (the line still loads)
    kHugeNegative,    // the same, negative
    kNegativeCounts,  // every count or number-of key set to -1
    kNoSections,      // every section header removed
    kMissing,         // the file removed
    kOversized,       // 1 MiB of random bytes (binary files)
};

const char* Name(Damage d) {
    switch (d) {
        case Damage::kEmpty:
            return "empty";
        case Damage::kTruncated:
            return "truncated";
        case Damage::kGarbage:
            return "garbage";
        case Damage::kNulByte:
            return "nul_byte";
        case Damage::kLongLine:
            return "line_of_5000";
        case Damage::kTenThousand:
            return "values_of_10000_digits";
        case Damage::kHuge:
            return "values_of_900_digits";
        case Damage::kHugeNegative:
            return "negative_values_of_900_digits";
        case Damage::kNegativeCounts:
            return "negative_counts";
        case Damage::kNoSections:
            return "no_sections";
        case Damage::kMissing:
            return "missing";
        case Damage::kOversized:
            return "oversized";
    }
    return "?";
}

std::string RandomBytes(size_t n) {
    std::mt19937 gen(7);
    std::string out(n, '\0');
    for (char& c : out) c = static_cast<char>(gen() & 0xFF);
    return out;
}

bool IsKey(const std::string& k) {
    if (k.empty() || !(std::isalpha(static_cast<unsigned char>(k[0])) || k[0] == '_')) return false;
    for (char c : k)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '.') return false;
    return true;
}

// Applies f to the first word of the value of each "key = value" line whose
// key passes keep. (No std::regex: under qemu it took minutes on these files.)
template <typename Keep, typename F>
std::string EachValue(const std::string& text, Keep keep, F f) {
    std::istringstream in(text);
    std::string out, l;
    while (std::getline(in, l)) {
        const size_t eq = l.find('=');
        if (eq != std::string::npos) {
            const size_t kb = l.find_first_not_of(" \t");
            const size_t ke = l.find_last_not_of(" \t", eq - 1);
            const size_t vb = l.find_first_not_of(" \t", eq + 1);
            if (kb < eq && ke != std::string::npos && vb != std::string::npos) {
                const std::string key = l.substr(kb, ke + 1 - kb);
                const size_t ve = std::min(l.find_first_of(" \t", vb), l.size());
                if (IsKey(key) && keep(key))
                    l = l.substr(0, vb) + f(l.substr(vb, ve - vb)) + l.substr(ve);
            }
        }
        out += l + "\n";
    }
    return out;
}

bool IsPlainNumber(const std::string& v) {
    size_t i = v.size() > 0 && v[0] == '-' ? 1 : 0;
    bool hex = v.compare(i, 2, "0x") == 0 || v.compare(i, 2, "0X") == 0;
    if (hex) i += 2;
    if (i == v.size()) return false;
    for (; i < v.size(); ++i)
        if (!(hex ? std::isxdigit(static_cast<unsigned char>(v[i]))
                  : std::isdigit(static_cast<unsigned char>(v[i]))))
            return false;
    return true;
}

// A key naming a count: ends in count, num or totle, maybe with "_<n>".
bool IsCountKey(std::string k) {
    for (char& c : k) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    size_t end = k.size();
    const size_t us = k.rfind('_');
    if (us != std::string::npos && us + 1 < k.size() &&
        k.find_first_not_of("0123456789", us + 1) == std::string::npos)
        end = us;
    for (const char* tail : {"count", "num", "totle"}) {
        const size_t n = std::strlen(tail);
        if (end >= n && k.compare(end - n, n, tail) == 0) return true;
    }
    return false;
}

std::string ReplaceNumbers(const std::string& text, const std::string& by) {
    return EachValue(
        text, [](const std::string&) { return true; },
        [&](const std::string& v) { return IsPlainNumber(v) ? by : v; });
}

std::string Damaged(const std::string& bytes, Damage d) {
    const size_t half = bytes.size() / 2;
    switch (d) {
        case Damage::kEmpty:
            return "";
        case Damage::kTruncated:
            return bytes.substr(0, half);
        case Damage::kGarbage:
            return RandomBytes(4096);
        case Damage::kNulByte:
            return bytes.substr(0, half) + '\0' + bytes.substr(half);
        case Damage::kLongLine: {
            const size_t eol = bytes.find('\n') + 1;
            return bytes.substr(0, eol) + ";" + std::string(4999, 'x') + "\n" + bytes.substr(eol);
        }
        case Damage::kTenThousand:
            return ReplaceNumbers(bytes, std::string(10000, '9'));
        case Damage::kHuge:
            return ReplaceNumbers(bytes, std::string(900, '9'));
        case Damage::kHugeNegative:
            return ReplaceNumbers(bytes, "-" + std::string(899, '9'));
        case Damage::kNegativeCounts:
            return EachValue(bytes, IsCountKey,
                             [](const std::string&) { return std::string("-1"); });
        case Damage::kNoSections: {
            std::istringstream in(bytes);
            std::string out, l;
            while (std::getline(in, l))
                if (l.find_first_not_of(" \t") == std::string::npos ||
                    l[l.find_first_not_of(" \t")] != '[')
                    out += l + "\n";
            return out;
        }
        case Damage::kMissing:
            return "";
        case Damage::kOversized:
            return RandomBytes(1 << 20);
    }
    return bytes;
}

// Where a row must end. A null signature: SetSystemInfo returns 1 after the
// last step; with a module key, the key's lookup then gives status.
struct End {
    const char* signature = nullptr;
    int line = 0;
    int status = -1;
};

const char kLoad[] = "void SystemInfo::LoadIniFile()";
const char kVersion[] = "void SystemInfo::SetSystemIniDefaultValue(int)";
const char kMatrix[] = "VAPI_BOOL SystemInfo::SetColorMatrix()";
const char kPcMode[] = "VAPI_BOOL SystemInfo::SetPcModeTimingTable()";
const char kModule[] = "void SystemInfo::LoadModuleIniFile()";

const End kDone{};
End Fatal(const char* signature, int line) { return End{signature, line, -1}; }
End Status(EN_MODULE_PARAMETER_STATUS s) { return End{nullptr, 0, s}; }

// Out-of-range numbers are cut to int by the INI library through long:
// 900 nines read as -1 (a missing key) where long has 64 bits, as INT_MAX
// where it has 32 (the set).
const bool kLong64 = sizeof(long) == 8;

struct Case {
    std::string name;
    const char* file;
    Damage damage;
    End end;
    const char* moduleKey;  // looked up after the sequence, or null
};

// An INI file of the set: the end of each damage. Damages that make the
// file fail to load (garbage, a NUL byte, a missing file) all end at the
// file's load line.
struct IniRow {
    const char* kind;
    const char* file;
    End unloadable, empty, truncated, huge, hugeNegative, negativeCounts, noSections;
};

std::vector<Case> Cases() {
    const std::string model = "/config/model/Customer_KR55.ini";
    const End modelVersion = Fatal(kVersion, 201);  // IniVersion:Ver below 1
    const std::vector<IniRow> ini = {
        {"sys", "/config/sys.ini", Fatal(kLoad, 6130), Fatal(kLoad, 6212), Fatal(kLoad, 6130),
         kDone, kDone, kDone, Fatal(kLoad, 6212)},
        {"model", "/config/model/Customer_KR55.ini", Fatal(kLoad, 6214), Fatal(kLoad, 6232), kDone,
         kLong64 ? modelVersion : kDone, modelVersion, kDone, Fatal(kLoad, 6232)},
        // The panel's own keys all have defaults.
        {"panel", "/config/panel/PNL_KR55_1920x1080.ini", Fatal(kLoad, 6269), kDone, kDone, kDone,
         kDone, kDone, kDone},
        {"board", "/config/board.ini", Fatal(kLoad, 6276), kDone, Fatal(kLoad, 6276), kDone, kDone,
         kDone, kDone},
        {"dlc", "/config/DLC/DLC.ini", Fatal(kLoad, 6285), kDone, kDone, kDone, kDone, kDone,
         kDone},
        // The two colour-space matrices are required.
        {"matrix", "/config/ColorMatrix/ColorMatrix.ini", Fatal(kLoad, 6295), Fatal(kMatrix, 2241),
         kDone, kDone, kDone, kDone, Fatal(kMatrix, 2241)},
        // A count that is absent, -1 or saturated reads 255 in its byte:
        // more than the 128 modes allowed. A negative one cut to its byte is 0.
        {"pcmode", "/config/pcmode/PcModeTimingTable.ini", Fatal(kLoad, 6307), Fatal(kPcMode, 5652),
         Fatal(kLoad, 6307), Fatal(kPcMode, 5652), kDone, Fatal(kPcMode, 5652),
         Fatal(kPcMode, 5652)},
        // Optional: a tuner mode file that does not load gives the default row.
        {"tuner", "/config/tuner/TunerModeTable.ini", kDone, kDone, kDone, kDone, kDone, kDone,
         kDone},
        // Read by the first module parameter lookup: power:PowerOnMode is in
        // both files. Module INI first, then the default module INI.
        {"module", "/config/module/Module_KR55.ini", Fatal(kModule, 7194),
         Status(E_MODULE_PARAMETER_DEFAULT), Fatal(kModule, 7194),
         Status(kLong64 ? E_MODULE_PARAMETER_DEFAULT : E_MODULE_PARAMETER_FOUND),
         Status(E_MODULE_PARAMETER_FOUND), Status(E_MODULE_PARAMETER_FOUND),
         Status(E_MODULE_PARAMETER_DEFAULT)},
        {"module_default", "/config/module/ModuleDefault.ini", Fatal(kModule, 7186),
         Status(E_MODULE_PARAMETER_FOUND), Status(E_MODULE_PARAMETER_FOUND),
         Status(E_MODULE_PARAMETER_FOUND), Status(E_MODULE_PARAMETER_FOUND),
         Status(E_MODULE_PARAMETER_FOUND), Status(E_MODULE_PARAMETER_FOUND)},
    };
    std::vector<Case> cases;
    for (const IniRow& r : ini) {
        const char* key =
            std::string(r.kind).rfind("module", 0) == 0 ? "power:PowerOnMode" : nullptr;
        auto add = [&](Damage d, End e) {
            cases.push_back({std::string(r.kind) + "_" + Name(d), r.file, d, e, key});
        };
        for (Damage d : {Damage::kGarbage, Damage::kNulByte, Damage::kMissing})
            add(d, r.unloadable);
        // A long line loads like any other: a comment changes nothing, and
        // 10,000 digits saturate as 900 do.
        add(Damage::kLongLine, key != nullptr ? Status(E_MODULE_PARAMETER_FOUND) : kDone);
        add(Damage::kTenThousand, r.huge);
        add(Damage::kEmpty, r.empty);
        add(Damage::kTruncated, r.truncated);
        add(Damage::kHuge, r.huge);
        add(Damage::kHugeNegative, r.hugeNegative);
        add(Damage::kNegativeCounts, r.negativeCounts);
        add(Damage::kNoSections, r.noSections);
    }
    // Binary side files: a reader takes what is there, up to the size of
    // its table, and a file it cannot read leaves its record unset.
    const std::vector<std::pair<const char*, const char*>> binaries = {
        {"gamma_bin", "/config/gamma/Gamma_KR55_std.bin"},
        {"overdrive_bin", "/config/od/OD_KR55.bin"},
        {"hdmi_edid", "/config/edid/HDMI1_EDID.bin"},
        {"vga_edid", "/config/edid/VGA_EDID.bin"},
    };
    for (const auto& [kind, file] : binaries)
        for (Damage d : {Damage::kEmpty, Damage::kTruncated, Damage::kGarbage, Damage::kOversized,
                         Damage::kMissing})
            cases.push_back({std::string(kind) + "_" + Name(d), file, d, kDone, nullptr});
    return cases;
}

class MalformedBoardTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        sdkstub::Reset();
        board.CopyExampleBoard();
        const Case& c = GetParam();
        if (c.damage == Damage::kMissing)
            board.Remove(c.file);
        else
            board.Write(c.file, Damaged(board.Read(c.file), c.damage));
        // A file that does not load is restored from a whole backup and
        // loaded again (FileSetTest); here it has none, so its load line ends.
        if (c.end.signature != nullptr && std::string(c.end.signature) == kLoad) {
            const std::string file = c.file;
            const std::string name = file.substr(file.rfind('/') + 1);
            for (const char* folder : {"model", "panel", "DLC", "ColorMatrix", "pcmode"}) {
                const std::string backup = std::string("/CustomerBackup/") + folder + "/" + name;
                if (board.Exists(backup)) board.Remove(backup);
            }
        }
    }

    testsupport::BoardTree board;
};

// Runs the sequence and the module lookup of the row.
void RunRow(const Case& c, VAPI_BOOL* result, int* status) {
    SystemInfo* si = SystemInfo::GetInstance();
    *result = si->SetSystemInfo();
    if (c.moduleKey != nullptr) {
        int value = 0;
        *status = si->GetModuleParameter_int(c.moduleKey, &value, -7);
    }
    delete si;
}

TEST_P(MalformedBoardTest, EndsAsTheRowSays) {
    const Case& c = GetParam();
    VAPI_BOOL result = 0;
    int status = -1;
    if (c.end.signature != nullptr) {
        EXPECT_FATAL(RunRow(c, &result, &status), FatalLine(c.end.signature, c.end.line));
        return;
    }
    testing::internal::CaptureStdout();
    RunRow(c, &result, &status);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, 1);
    ASSERT_FALSE(sdkstub::Calls().empty());
    EXPECT_EQ(sdkstub::Calls().back().name, "vapi_syscfg_fetch::SetCISlotCount");
    EXPECT_EQ(status, c.end.status);
}

INSTANTIATE_TEST_SUITE_P(EachFileEachDamage, MalformedBoardTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return info.param.name;
                         });

}  // namespace
