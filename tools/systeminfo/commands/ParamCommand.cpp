// systeminfo param: one module parameter as a component of the set reads it,
// with the status that tells where it came from.
#include <strings.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "SystemInfo.h"
#include "cli/CommandLine.h"
#include "cli/JsonText.h"
#include "session/Session.h"

namespace tool {
namespace {

using Json = nlohmann::ordered_json;

// Reads one key through the library's typed getters and, when the text behind it does not fit the
// type, says where that text stands. ParamMain checks the whole command line before it touches the
// board, then loads the file set and calls the getter for the type. The mismatch helpers work from
// the reads the session's watch recorded, not from the getter's result. They are therefore used
// twice: from the place rule, in case the getter ends the process, and after a normal return.
const char* StatusName(EN_MODULE_PARAMETER_STATUS status) {
    switch (status) {
        case E_MODULE_PARAMETER_FOUND:
            return "E_MODULE_PARAMETER_FOUND";
        case E_MODULE_PARAMETER_DEFAULT:
            return "E_MODULE_PARAMETER_DEFAULT";
        case E_MODULE_PARAMETER_NOT_FOUND:
            return "E_MODULE_PARAMETER_NOT_FOUND";
        case E_MODULE_PARAMETER_LOADING:
            return "E_MODULE_PARAMETER_LOADING";
    }
    // Reached only by a value outside the four named ones, as the switch has no default case.
    return "?";
}

// Why the text found does not read as the type asked for; empty when it does.
std::string TypeMismatch(const std::string& type, const std::string& text) {
    // Only an opening brace is looked for; the elements themselves are not judged here.
    if (type == "bytes")
        return text.find('{') == std::string::npos ? "not a byte list {a, b, ...}" : "";
    if (type == "int") {
        char* end = nullptr;
        // strtol sets errno on overflow but does not clear it on success, so an old value would
        // make a good number look bad. Base 0 reads "0x10" as 16 and "010" as 8. Blanks after the
        // number are allowed: "12 " passes and "12x" does not.
        errno = 0;
        std::strtol(text.c_str(), &end, 0);
        while (end != nullptr && (*end == ' ' || *end == '\t')) ++end;
        return end == text.c_str() || *end != '\0' || errno != 0 ? "not an integer" : "";
    }
    // The first character alone decides, so "yes" and "1abc" both pass, while an empty text fails.
    if (type == "bool")
        return !text.empty() && std::string("yYtT1nNfF0").find(text[0]) != std::string::npos
                   ? ""
                   : "not a boolean (y, t, 1 or n, f, 0 first)";
    // Any text will do for a string.
    return "";
}

// The text the getter found first for key (the module INI before the
// default one), where the watch saw it.
std::optional<WatchedRead> FoundRead(Session& session, const std::string& key) {
    // Reads that found nothing are skipped, so a miss in the first file does not hide the hit in
    // the next. Keys are matched without regard to case.
    for (const WatchedRead& r : session.Watch().Reads())
        if (r.found && strcasecmp(r.key.c_str(), key.c_str()) == 0) return r;
    return std::nullopt;
}

// Prints nothing when the key was not found or its text fits the type, so callers need not test
// for that first.
void ReportMismatch(Session& session, const std::string& type, const std::string& key) {
    const std::optional<WatchedRead> r = FoundRead(session, key);
    if (!r) return;
    const std::string why = TypeMismatch(type, r->value);
    if (why.empty()) return;
    std::fprintf(session.Err(), "systeminfo param: %s in %s:%d is \"%s\", %s\n", key.c_str(),
                 r->file.c_str(), r->line, r->value.c_str(), why.c_str());
}

constexpr long kDefaultStringSize = 256;
constexpr long kDefaultByteCount = 16;

int ParamMain(Session& session, std::vector<std::string>& commandLine) {
    std::string root, type, sizeText, error;
    BoardAnswers answers;
    bool json = false;
    std::vector<std::string> args;
    CommandLine line(kParamCommand, session);
    line.AddRoot(&root);
    line.App()
        .add_option("-t,--type", type, "how the component reads KEY")
        ->type_name("string|int|bool|bytes");
    line.App()
        .add_option("-s,--size", sizeText, "the string buffer or the byte count")
        ->type_name("N");
    line.AddJson(&json);
    line.AddArguments(&args, "KEY DEFAULT");
    line.AddBoardAnswers(&answers);
    if (int status = line.Parse(commandLine); status >= 0) return status;
    // Presence comes from the parser, not from an empty text, so an option given with an empty
    // value is still checked rather than taken as left out.
    const bool hasType = line.App().count("--type") > 0;
    const bool hasSize = line.App().count("--size") > 0;
    if (!hasType) return UsageError(kParamCommand, "--type is required");
    if (type != "string" && type != "int" && type != "bool" && type != "bytes")
        return UsageError(kParamCommand,
                          "--type: '" + type + "' is not string, int, bool or bytes");
    if (args.empty()) return UsageError(kParamCommand, "no KEY given");
    if (args.size() > 2) return UsageError(kParamCommand, "unexpected argument '" + args[2] + "'");
    const std::string key = args[0];
    const bool hasDefault = args.size() == 2;

    // The starting size depends on the type, and ParseNumber replaces it when --size is given.
    long size = type == "bytes" ? kDefaultByteCount : kDefaultStringSize;
    if (hasSize && (type == "int" || type == "bool"))
        return UsageError(kParamCommand, "--size applies to string and bytes only");
    // The upper bound is the largest value that survives the cast to U16 in the getter calls
    // below.
    if (hasSize && !ParseNumber(sizeText, 1, 0xFFFF, &size))
        return UsageError(kParamCommand,
                          "--size: '" + sizeText + "' is not a number from 1 to 65535");
    // Stays -1 when DEFAULT is left out, and is then what int and bool pass to the getter. A given
    // DEFAULT is held to the int range because it is cast to int there.
    long number = -1;
    if (hasDefault && type == "bytes")
        return UsageError(kParamCommand, "bytes take no DEFAULT (a missing list reads as zeros)");
    if (hasDefault && (type == "int" || type == "bool") &&
        !ParseNumber(args[1], INT_MIN, INT_MAX, &number))
        return UsageError(kParamCommand, "DEFAULT: '" + args[1] + "' is not an integer");
    // One byte is kept for the terminator: with --size 4, "abc" is accepted and "abcd" is refused.
    if (hasDefault && type == "string" && static_cast<long>(args[1].size()) >= size)
        return UsageError(kParamCommand, "DEFAULT does not fit the buffer of --size bytes");

    if (!session.PrepareBoard(root, answers, &error)) {
        std::fprintf(stderr, "systeminfo param: %s\n", error.c_str());
        return kFatalOrUsage;
    }
    session.SendLibraryOutputToStderr();
    session.EndFatal(json);

    // The model INI that names the module files comes from the file set as
    // the set loads it; only the model dictionary stays, as after start-up.
    SystemInfo* si = SystemInfo::GetInstance();
    si->LoadIniFile();
    si->FreeIniFile();
    // A value the getter cannot read as the type may end the process there.
    session.SetPlaceRule([&](std::optional<FailingPlace> watched) {
        // If the process ends inside the getter, the report after it is never reached, so the
        // mismatch is printed from here. The place itself is handed back unchanged. The lambda
        // holds type and key by reference, so it can serve only while ParamMain is running.
        ReportMismatch(session, type, key);
        return watched;
    });

    EN_MODULE_PARAMETER_STATUS status;
    Json value;
    std::string text;
    if (type == "string") {
        // The getter leaves the buffer alone when the key is nowhere, so a
        // caller's default is what it held before.
        std::vector<char> buf(static_cast<size_t>(size), '\0');
        // copy writes no terminator. The zero-filled buffer supplies it, and the earlier size
        // check leaves at least one zero after the text.
        if (hasDefault) args[1].copy(buf.data(), args[1].size());
        status = si->GetModuleParameter_string(key.c_str(), buf.data(), static_cast<U16>(size));
        text = buf.data();
        value = text;
    } else if (type == "bytes") {
        // Starts as zeros, which is what a missing list prints.
        std::vector<U8> buf(static_cast<size_t>(size), 0);
        status = si->GetModuleParameter_U8array(key.c_str(), buf.data(), static_cast<U16>(size));
        value = Json::array();
        for (size_t i = 0; i < buf.size(); ++i) {
            value.push_back(buf[i]);
            // The size is at least 1, so the first pass always runs and opens the brace that is
            // closed after the loop: "{1, 2}".
            text += (i == 0 ? "{" : ", ") + std::to_string(buf[i]);
        }
        text += "}";
    } else {
        int v = 0;
        status = type == "int"
                     ? si->GetModuleParameter_int(key.c_str(), &v, static_cast<int>(number))
                     : si->GetModuleParameter_bool(key.c_str(), &v, static_cast<int>(number));
        value = v;
        text = std::to_string(v);
    }
    session.EndLibraryOutput();
    // Covers the case where the getter returned normally although the text does not fit the type.
    ReportMismatch(session, type, key);

    if (json) {
        Json doc = {{"key", key}, {"type", type}, {"value", value}, {"status", StatusName(status)}};
        std::fprintf(session.Out(), "%s\n", JsonText(doc, 2).c_str());
    } else {
        std::fprintf(session.Out(), "value: %s\nstatus: %s\n", text.c_str(), StatusName(status));
    }
    std::fflush(session.Out());
    delete si;
    // A value from the default module INI counts as success; the other statuses,
    // E_MODULE_PARAMETER_LOADING included, give kCheckFailed.
    return status == E_MODULE_PARAMETER_FOUND || status == E_MODULE_PARAMETER_DEFAULT
               ? kOk
               : kCheckFailed;
}

}  // namespace

const Command kParamCommand = {
    "param",
    "param [--root DIR] --type string|int|bool|bytes [--size N] [--json] KEY [DEFAULT]",
    "read one module parameter and say which file it came from",
    ParamMain,
    "Loads the INI file set as the set does, then reads KEY (section:key) from\n"
    "the module INI, falling back to the default module INI, and prints the value\n"
    "and the status: E_MODULE_PARAMETER_FOUND (module INI), _DEFAULT (default\n"
    "module INI) or _NOT_FOUND (neither; exit status 1). DEFAULT is what int and\n"
    "bool give for a missing key (-1 when left out) and what a string keeps;\n"
    "a missing byte list reads as zeros. --size is the string buffer (256, the\n"
    "last byte kept for the terminator) or the byte count (16). With --json, one\n"
    "document {\"key\", \"type\", \"value\", \"status\"} on stdout.\n",
    kReadOnly};

}  // namespace tool
