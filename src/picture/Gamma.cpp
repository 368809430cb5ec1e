// The gamma step: up to ten tables from the panel INI, or one table from
// the binary gamma file that the model INI names.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "AtomicFile.h"
#include "BoardRoot.h"
#include "BraceList.h"
#include "Fatal.h"
#include "IniAccess.h"
#include "KeyReference.h"
#include "SystemInfo.h"
#include "picture/HexTokens.h"
#include "sdk/vapi_syscfg_fetch.h"

namespace {

// Fills GAMMA_TABLE_t records from one of two sources and hands them to the SDK. SetGammaTableCfg
// reads numbered tables from the panel INI, with ParserGammaTable parsing one channel list at a
// time; LoadGammaBinInfo copies a single table as raw bytes from a file picked by index in the
// model INI. Both end in the same SDK call and free their tables on return. AddGammaKeys documents
// the keys of both ways.
const char kSetGammaTableCfg[] = "VAPI_BOOL SystemInfo::SetGammaTableCfg(int)";
const char kParserGammaTable[] =
    "VAPI_BOOL SystemInfo::ParserGammaTable(GAMMA_TABLE_t*, const char*, unsigned char)";
const char kLoadGammaBinInfo[] = "VAPI_BOOL SystemInfo::LoadGammaBinInfo()";
constexpr int kLineNoText = 1838;
constexpr int kLineTooManyValues = 1846;
constexpr int kLineBadValue = 1858;
constexpr int kLineTableNo = 1883;
constexpr int kLineNoPanelIni = 1888;
constexpr int kLineTableAlloc = 1903;
constexpr int kLineBinAlloc = 1951;

// ChannelKey writes the table number as one digit, so this cannot go above 10 without changing how
// the key is built.
constexpr int kMaxTables = 10;
// The entries are single bytes, so the size is also the number of entries. Taken from the red
// channel, it limits green and blue as well.
constexpr size_t kChannelEntries = sizeof(GAMMA_TABLE_t::u8RedTable);
const char kFormatError[] = "WRONG GAMMA TABLE FORMAT FROM INI FILE\n";

// "gamma_table_1:parameter_r" with the table digit and the channel letter put in.
std::string ChannelKey(int table, char channel) {
    std::string key = "gamma_table_1:parameter_r";
    // "gamma_table_" is 12 characters long, so index 12 is the digit. ChannelKey(3, 'g') gives
    // "gamma_table_3:parameter_g".
    key[12] = static_cast<char>('0' + table);
    key.back() = channel;
    return key;
}

}  // namespace

// Parses one channel's list straight into the table and reports faults only after the whole list
// is walked. Entries without an item are left alone, so the table must come in cleared. It returns
// 1 or ends in FatalError.
VAPI_BOOL SystemInfo::ParserGammaTable(GAMMA_TABLE_t* table, const char* text,
                                       unsigned char channel) {
    if (text == nullptr) systeminfo::FatalError(kParserGammaTable, kLineNoText);
    // Any other channel letter leaves this null: the list is still checked, but nothing is stored.
    U8* entries = channel == 'r'   ? table->u8RedTable
                  : channel == 'g' ? table->u8GreenTable
                  : channel == 'b' ? table->u8BlueTable
                                   : nullptr;
    // The tokens as ParserStringToArray splits them, read in place in one
    // pass. Too many of them is the first fault, whatever they hold; else
    // the first item that is no byte in hexadecimal.
    size_t count = 0;
    // Once set it stays set, and no later item is parsed or stored.
    bool bad = false;
    ini::ForEachListToken(ini::ListBody(text), [&](std::string_view token) {
        // The bound keeps the write inside the channel while a list that is too long is still
        // being counted.
        if (count < kChannelEntries && !bad) {
            U32 value = 0;
            bad = !picture::ScanHex(token, &value) || value >= 0x100;
            if (!bad && entries != nullptr) entries[count] = static_cast<U8>(value);
        }
        // Counts bad and surplus items too, since the test for too many needs the full number.
        ++count;
    });
    // Tested before bad, so a list that is both too long and malformed is reported as too long.
    if (count > kChannelEntries) {
        std::puts(kFormatError);
        systeminfo::FatalError(kParserGammaTable, kLineTooManyValues);
    }
    if (bad) {
        std::puts(kFormatError);
        systeminfo::FatalError(kParserGammaTable, kLineBadValue);
    }
    return 1;
}

// Reads tables from gamma_table_0 up to the first without a red list, then passes them on with
// gammaTableNo as the current one. The number is checked before any table is read.
VAPI_BOOL SystemInfo::SetGammaTableCfg(int gammaTableNo) {
    // 0 to 10 is accepted whatever the number of tables; -1 (key missing) is not.
    if (static_cast<unsigned>(gammaTableNo) >= 11) {
        std::puts("WRONG GAMMA TABLE NO FROM INI FILE");
        systeminfo::FatalError(kSetGammaTableCfg, kLineTableNo);
    }
    if (m_pPanelIni == nullptr) systeminfo::FatalError(kSetGammaTableCfg, kLineNoPanelIni);

    std::unique_ptr<GAMMA_TABLE_t> owned[kMaxTables];
    GAMMA_TABLE_t* tables[kMaxTables] = {};
    int count = 0;
    for (int d = 0; d < kMaxTables; ++d) {
        // Red alone decides whether a table exists. Once it is there, a missing green or blue list
        // reaches ParserGammaTable as null and is fatal.
        const char* red = ini::GetString(m_pPanelIni, ChannelKey(d, 'r').c_str(), nullptr);
        if (red == nullptr) {
            ini::NoteListEnd();
            break;  // the list ends at the first gap
        }
        // This shared total goes up from whatever it already holds, whereas count starts at 0 on
        // each call and is what the SDK is given.
        ++SysIniBlock.totalGammaTableNo;
        // Cleared, so entries the texts do not give reach the SDK as zero.
        owned[d].reset(new (std::nothrow) GAMMA_TABLE_t());
        if (!owned[d]) systeminfo::FatalError(kSetGammaTableCfg, kLineTableAlloc);
        tables[d] = owned[d].get();
        ++count;
        ParserGammaTable(tables[d], red, 'r');
        ParserGammaTable(tables[d],
                         ini::GetString(m_pPanelIni, ChannelKey(d, 'g').c_str(), nullptr), 'g');
        ParserGammaTable(tables[d],
                         ini::GetString(m_pPanelIni, ChannelKey(d, 'b').c_str(), nullptr), 'b');
    }
    // Called even when no table was found, with a count of 0. Both casts are lossless: count is at
    // most 10 and gammaTableNo was checked above.
    vapi_syscfg_fetch::SetGammaTableCfg(tables, static_cast<unsigned char>(count),
                                        static_cast<unsigned char>(gammaTableNo));
    return 1;
}

// Returns 0, without calling the SDK, when the index is too high or no file is named. Past that
// point the SDK is always given one table and the result is 1, even if the file could not be read.
VAPI_BOOL SystemInfo::LoadGammaBinInfo() {
    const U8 total = ini::GetIntAs<U8>(m_pModelIni, "GAMMA_BIN:gammabinfileTotle", -1);
    const U8 index = ini::GetIntAs<U8>(m_pModelIni, "GAMMA_BIN:gammabinfileIndex", -1);
    std::printf("\r\n  gammabinfileTotle = %d", total);
    std::printf("\r\n  gammabinfileIndex = %d", index);
    // An index equal to the total is accepted: with a total of 3, index 3 takes GAMMA_FILE_3 and
    // index 4 is refused.
    if (total < index) {
        std::puts("Can't open Gamma file!");
        return 0;
    }

    const std::string key = "GAMMA_BIN:GAMMA_FILE_" + std::to_string(index);
    const char* path = ini::GetString(m_pModelIni, key.c_str(), nullptr);
    // A null pointer for %s is undefined behaviour, so the text "(null)" is passed instead.
    std::printf("pGammaBinIniName = %s", path != nullptr ? path : "(null)");
    if (path == nullptr || path[0] == '\0') {
        std::puts("Can't open Gamma bin file!");
        return 0;
    }

    // The trailing parentheses zero the table; the error branches below rely on that, as they
    // write nothing to it.
    std::unique_ptr<GAMMA_TABLE_t> table(new (std::nothrow) GAMMA_TABLE_t());
    if (!table) systeminfo::FatalError(kLoadGammaBinInfo, kLineBinAlloc);

    // A file that cannot be read whole still hands a table on: the zero one,
    // or the channels read before a short read.
    std::string bytes;
    size_t length = 0;
    // The table's size is passed as the read limit. The copy below uses bytes.size(), so it fits
    // the table only as long as the reader keeps to that limit.
    if (files::ReadBoardRegularFile(path, sizeof(GAMMA_TABLE_t), &bytes, &length)) {
        // The channels lie one after the other, as in the file; a read cut
        // short leaves the rest zero.
        if (length != sizeof(GAMMA_TABLE_t))
            std::puts("Gamma Bin file length error");
        else
            std::memcpy(table.get(), bytes.data(), bytes.size());
    } else {
        std::puts("Gamma Bin file open error");
    }

    GAMMA_TABLE_t* tables[1] = {table.get()};
    // One table is handed over, so the current number is 0.
    vapi_syscfg_fetch::SetGammaTableCfg(tables, 1, 0);
    return 1;
}

// Changes an existing entry before adding its own. The entry for panel:gammaTableNo must already
// be in the list, otherwise the loop finds no match and the extra notes are silently left out.
void keyref::AddGammaKeys(std::vector<Entry>* out) {
    const char kFromIni[] = "GAMMA_BIN:bGammaBinFlags = 0";
    // The system record reads the table number; this step refuses it.
    for (Entry& e : *out)
        if (e.role == Role::kModel && e.key == "panel:gammaTableNo")
            e.Fatal(kLineTableNo, std::string(kFromIni) + " and it is not 0 to 10 (missing: -1)")
                .Note("the table of the panel INI's gamma_table_<n> handed on as the current one");
    const char kFromBin[] = "GAMMA_BIN:bGammaBinFlags is not 0";
    const char kCall[] = "vapi_syscfg_fetch::SetGammaTableCfg";
    const unsigned entries = static_cast<unsigned>(kChannelEntries);
    const std::string format = "a bad item (not hexadecimal, or 0x100 or more) is fatal at " +
                               std::to_string(kLineBadValue) + ", more than " +
                               std::to_string(entries) + " items at " +
                               std::to_string(kLineTooManyValues);
    out->push_back(Text(Role::kPanel, "gamma_table_<n>:parameter_r", Form::kList)
                       .Items(entries, 16)
                       .Sdk(kCall, "GAMMA_TABLE_t.u8RedTable")
                       .When(kFromIni)
                       .Missing("ends the tables: n counts from 0 to 9 up to the first gap")
                       .Note(format + "; items not given are 0"));
    // Green and blue are kept apart from red because a missing list is fatal for them, while a
    // missing red list only ends the tables.
    for (const char* channel : {"g", "b"}) {
        const bool green = channel[0] == 'g';
        out->push_back(
            Text(Role::kPanel, std::string("gamma_table_<n>:parameter_") + channel, Form::kList)
                .Items(entries, 16)
                .Sdk(kCall, green ? "GAMMA_TABLE_t.u8GreenTable" : "GAMMA_TABLE_t.u8BlueTable")
                .When(std::string(kFromIni) + " and the table's parameter_r is given")
                .Fatal(kLineNoText)
                .Note(format));
    }
    // The condition in the note mirrors the comparison in LoadGammaBinInfo, where only a total
    // below the index is refused.
    out->push_back(Integer(Role::kModel, "GAMMA_BIN:gammabinfileTotle", -1)
                       .Into<U8>()
                       .Sdk("LoadGammaBinInfo", "the number of gamma files")
                       .When(kFromBin)
                       .Note("below gammabinfileIndex: no gamma table is set"));
    out->push_back(Integer(Role::kModel, "GAMMA_BIN:gammabinfileIndex", -1)
                       .Into<U8>()
                       .Sdk("LoadGammaBinInfo", "n of the GAMMA_FILE_<n> taken")
                       .When(kFromBin));
    out->push_back(Text(Role::kModel, "GAMMA_BIN:GAMMA_FILE_<n>", Form::kPath)
                       .Sdk(kCall, "one GAMMA_TABLE_t read from the file")
                       .When(std::string(kFromBin) + " and gammabinfileTotle >= gammabinfileIndex")
                       .Missing("no gamma table is set")
                       .Note("a binary file of the table's size; another size gives a zero table"));
}
