// Front-panel keypad: the SAR channel table of the key driver, built in or
// replaced by one of the keypad layouts of the model INI.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Fatal.h"
#include "IniAccess.h"
#include "KeyReference.h"
#include "KeypadHook.h"
#include "SystemInfo.h"
#include "picture/HexTokens.h"
#include "sdk/vapi_syscfg_fetch.h"

namespace {

// Builds the table of four keypad channels and gives it to the SDK. SetKEYPADCfg copies the
// built-in table into g_keypadChannels, lets qelLoadKEYPADInfo overwrite it when the model INI
// selects a layout, and then passes it on. The loader makes its keys with KeypadKey, takes the
// single-byte members through kScalarKeys and the two lists through qelParseHexSetToArray. A
// layout number that is too high falls back to the built-in table, but a missing or malformed list
// in a selected layout is fatal. AddKeypadKeys describes the keys from the same kScalarKeys rows.
const int kChannels = 4;
// Both lists have eight places whatever u8KeyLevelNum says. The second built-in channel uses four
// levels and fills the other places with 0.
const int kLevels = 8;
const int kLayouts = 4;

// clang-format off
const SAR_KpdRegCfg_t kBuiltInKeypad[kChannels] = {
    {1, 0, 0xFF, 0x70, 8, {0x10, 0x2F, 0x4D, 0x71, 0x92, 0xAA, 0xC4, 0xE8},
                          {0x46, 0xA1, 0xA2, 0xA4, 0xA3, 0xA6, 0xA8, 0xA5}},
    {0, 1, 0xFF, 0x70, 4, {0x2A, 0x4A, 0x67, 0x80, 0x00, 0x00, 0x00, 0x00},
                          {0x46, 0xA7, 0xA4, 0xA2, 0x00, 0x00, 0x00, 0x00}},
    {0, 2, 0xFF, 0x70, 4, {0}, {0}},
    {0, 3, 0xFF, 0x70, 4, {0}, {0}},
};
// clang-format on

// The SDK keeps the address of this table, so it lives as long as the library.
SAR_KpdRegCfg_t g_keypadChannels[kChannels];

// Ties an INI name to the member it fills. The loader and the key reference both walk these rows,
// so a new U8 member needs only a new row to appear in both.
struct ScalarKey {
    const char* name;
    bool boolean;
    U8 SAR_KpdRegCfg_t::*member;
};
const ScalarKey kScalarKeys[] = {
    {"bEnable", true, &SAR_KpdRegCfg_t::bEnable},
    {"u8SARChID", false, &SAR_KpdRegCfg_t::u8SARChID},
    {"u8SARChUpBnd", false, &SAR_KpdRegCfg_t::u8SARChUpBnd},
    {"u8SARChLoBnd", false, &SAR_KpdRegCfg_t::u8SARChLoBnd},
    {"u8KeyLevelNum", false, &SAR_KpdRegCfg_t::u8KeyLevelNum},
};

const char kLoadSignature[] = "VAPI_BOOL SystemInfo::qelLoadKEYPADInfo(SAR_KpdRegCfg_t*, int)";

// "Keypad_Ext_<layout>:<name>_<channel>", cut to the buffer as snprintf
// would: put together by hand, as snprintf cost more than the lookup.
struct KeypadKey {
    // Layout 2, name "bEnable" and channel 3 give "Keypad_Ext_2:bEnable_3".
    KeypadKey(int layout, const char* name, int channel) {
        Put("Keypad_Ext_", 11);
        Put(layout);
        Put(":", 1);
        Put(name, std::strlen(name));
        Put("_", 1);
        Put(channel);
        text[at] = '\0';
    }
    char text[64];

private:
    void Put(const char* s, size_t n) {
        // Keeps the last byte free for the terminator: at stops at 63, and from then on n is 0 and
        // nothing more is copied.
        n = std::min(n, sizeof text - 1 - at);
        std::memcpy(text + at, s, n);
        at += n;
    }
    void Put(int value) {
        char digits[16];
        // std::to_chars writes no terminator, so the length has to come from the returned end
        // pointer.
        const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        Put(digits, static_cast<size_t>(end - digits));
    }
    // The initializer runs before the constructor's body, so the first Put already starts at 0.
    size_t at = 0;
};

}  // namespace

// Reads count comma-separated items after the first '{' and changes text while doing so. Items
// beyond count are ignored. With fewer it returns false, but those already read stay in out:
// "{10,2F}" with count 8 writes two bytes and then fails. Because strtok_r skips runs of commas,
// an empty place between two commas does not count as an item.
bool SystemInfo::qelParseHexSetToArray(char* text, int count, unsigned char* out) {
    if (text == nullptr || out == nullptr) return false;
    char* body = std::strchr(text, '{');
    if (body == nullptr) return false;
    char* save = nullptr;
    char* item = strtok_r(body + 1, ",", &save);
    for (int i = 0; i < count; ++i) {
        if (item == nullptr) return false;
        // The scan stops at a closing brace.
        out[i] = picture::HexSetItem(item);
        item = strtok_r(nullptr, ",", &save);
    }
    return true;
}

VAPI_BOOL SystemInfo::qelLoadKEYPADInfo(SAR_KpdRegCfg_t* channels, int keypad) {
    // Comes before any write, so a layout above 4 leaves the caller's table as it was.
    if (keypad > kLayouts) return 0;
    for (int c = 1; c <= kChannels; ++c) {
        SAR_KpdRegCfg_t& ch = channels[c - 1];
        // Drops the built-in row, so no value of it survives in a channel read from the INI.
        std::memset(&ch, 0, sizeof ch);
        for (const ScalarKey& k : kScalarKeys) {
            const KeypadKey key(keypad, k.name, c);
            // An absent scalar is cut from -1 to 0xFF, bEnable included; the built-in value is not
            // used in its place.
            ch.*k.member = static_cast<U8>(k.boolean ? ini::GetBool(m_pModelIni, key.text, -1)
                                                     : ini::GetInt(m_pModelIni, key.text, -1));
            ini::NoteWidth(sizeof(U8));
        }

        // The tokenizer writes into its text, so it gets a copy of the value.
        std::string list =
            ini::GetString(m_pModelIni, KeypadKey(keypad, "u8KeyThreshold", c).text, "");
        ini::NoteByteList(kLevels, 16);
        // An empty value is reported under its own number. Text without a '{' or with fewer than
        // eight items gets past this check and ends at the parse error below.
        if (list.empty()) {
            std::puts("Get KeyThreshold error!");
            systeminfo::FatalError(kLoadSignature, 5590);
        }
        if (!qelParseHexSetToArray(&list[0], kLevels, ch.u8KeyThreshold)) {
            std::puts("Parse KeyThreshold error!");
            systeminfo::FatalError(kLoadSignature, 5596);
        }

        // The parse has cut up the previous text, so list is assigned afresh before the second
        // parse.
        list = ini::GetString(m_pModelIni, KeypadKey(keypad, "u8KeyCode", c).text, "");
        ini::NoteByteList(kLevels, 16);
        if (list.empty()) {
            std::puts("Get KeyCode error!");
            systeminfo::FatalError(kLoadSignature, 5603);
        }
        if (!qelParseHexSetToArray(&list[0], kLevels, ch.u8KeyCode)) {
            std::puts("Parse KeyCode error!");
            systeminfo::FatalError(kLoadSignature, 5609);
        }
    }
    return 1;
}

VAPI_BOOL SystemInfo::SetKEYPADCfg() {
    ::SetKEYPADCfg();  // the board's own keypad hook

    // Start from the built-in table, so that the result depends only on the
    // configuration, also when the step runs again.
    std::memcpy(g_keypadChannels, kBuiltInKeypad, sizeof g_keypadChannels);
    // An absent key gives 0, the built-in table. With 5 the load returns 0, the message is printed
    // and the built-in table still goes to the SDK.
    const U8 layout = ini::GetUnsignedAs<U8>(m_pModelIni, "KEYPAD:keypadSelect", 0);
    if (layout != 0 && !qelLoadKEYPADInfo(g_keypadChannels, layout))
        std::puts("Load KeyPad failed!");
    vapi_syscfg_fetch::SetKeypadChInfo(g_keypadChannels, kChannels);
    return 1;
}

void keyref::AddKeypadKeys(std::vector<Entry>* out) {
    const char kCall[] = "vapi_syscfg_fetch::SetKeypadChInfo";
    const char kWhen[] = "KEYPAD:keypadSelect is 1 to 4";
    out->push_back(Unsigned(Role::kModel, "KEYPAD:keypadSelect", 0)
                       .Into<U8>()
                       .Sdk(kCall, "the keypad layout: 0 the built-in table, 1 to 4 Keypad_Ext_<n>")
                       .Note("above 4: the built-in table"));
    for (const ScalarKey& k : kScalarKeys) {
        const std::string key = std::string("Keypad_Ext_<n>:") + k.name + "_<n>";
        Entry e = k.boolean ? Boolean(Role::kModel, key, -1) : Integer(Role::kModel, key, -1);
        out->push_back(e.Into<U8>()
                           .Sdk(kCall, std::string("SAR_KpdRegCfg_t.") + k.name)
                           .When(kWhen)
                           .Note("the first n is the layout, the second the channel, 1 to 4"));
    }
    // These numbers repeat the ones qelLoadKEYPADInfo passes to FatalError and have to be changed
    // together with them.
    const struct {
        const char* name;
        int missingLine;
        int badLine;
    } kLists[] = {{"u8KeyThreshold", 5590, 5596}, {"u8KeyCode", 5603, 5609}};
    for (const auto& l : kLists)
        out->push_back(
            Text(Role::kModel, std::string("Keypad_Ext_<n>:") + l.name + "_<n>", Form::kHexSet, "")
                .Items(kLevels, 16)
                .Sdk(kCall, std::string("SAR_KpdRegCfg_t.") + l.name)
                .When(kWhen)
                .Fatal(l.missingLine, "missing or empty")
                .Note("exactly " + std::to_string(kLevels) +
                      " hexadecimal items, fewer are fatal at " + std::to_string(l.badLine)));
}
