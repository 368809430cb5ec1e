// The lint's file checks: files that do not load, checksum trailers, and
// backups that are not copies of their files.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "IniReader.h"
#include "IniparserCompat.h"
#include "SystemInfo.h"
#include "lint/Lint.h"

namespace fs = std::filesystem;

namespace tool {
namespace lint {
namespace {

// What becomes of a file that does not load, from the run: the start-up
// check restores a good backup before anything loads it.
std::string LoadConsequence(const std::string& root, const std::string& file, const Run& run) {
    // This has to match the wording of the repair messages exactly, as they are recognised by
    // their text. Ending it in " from " also keeps a file from matching a longer path that begins
    // with its name.
    const std::string restore = "the start-up would restore " + root + file + " from ";
    for (const std::string& said : run.wouldRepair) {
        if (said.compare(0, restore.size(), restore) != 0) continue;
        std::string backup = said.substr(restore.size());
        // The backup's path ends at " ("; without one the rest of the message is taken. Removing
        // the root then turns "/tree/CustomerBackup/sys.ini" into the board path
        // "/CustomerBackup/sys.ini".
        backup = backup.substr(0, backup.find(" ("));
        if (backup.compare(0, root.size(), root) == 0) backup.erase(0, root.size());
        return "; the start-up restores it from " + backup + " first";
    }
    // The first failed load of the file decides the answer; loads of it that succeeded are passed
    // over.
    for (size_t i = 0; i < run.loads.size(); ++i) {
        const Load& l = run.loads[i];
        if (l.file != file || l.loaded) continue;
        // The failure is blamed for the fatal error only if this very load was the last event
        // before the run stopped.
        if (run.fatal && run.last == Run::Last::kLoad && run.lastIndex == i)
            return "; the configuration stops (ASSERT FAIL " + run.fatalSignature + " " +
                   std::to_string(run.fatalLine) + ")";
        return "; the start-up goes on without it";
    }
    // Nothing is added when the run neither planned a repair nor tried in vain to load the file.
    return std::string();
}

}  // namespace

std::string Lower(const std::string& s) {
    std::string out(s);
    // The cast matters where char is signed: tolower() is undefined for negative values, which
    // bytes above 127 would be.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

int IniText::LineOf(const std::string& key) const {
    const std::string k = Lower(key);
    int line = 0;
    // The last one counts, as for iniparser.
    for (const Entry& e : entries)
        if (e.key == k) line = e.line;
    return line;
}

int IniText::PlaceFor(const std::string& key) const {
    const std::string k = Lower(key);
    auto it = sectionLines.find(k.substr(0, k.find(':')));
    return it != sectionLines.end() ? it->second : 1;
}

IniText ReadIniText(const std::string& realPath) {
    IniText t;
    std::string bytes;
    // An unreadable file comes back with read false and everything else empty.
    if (!ini::ReadBytes(realPath, &bytes, nullptr)) return t;
    t.read = true;
    const ini::Reading r = ini::Parse(bytes.data(), bytes.size(), true);
    // Only the recorded occurrences, problems and line count are used, so the dictionary is
    // released at once.
    iniparser_freedict(r.dict);
    t.lines = r.physicalLines;
    for (const ini::Occurrence& o : r.occurrences) {
        if (o.section)
            t.sectionLines.emplace(o.key, o.line);
        else
            t.entries.push_back({o.key, o.written, o.sectionWritten, o.line});
    }
    for (const ini::Reading::Problem& p : r.problems)
        t.problems.push_back({p.line, p.what + (p.text.empty() ? "" : " ('" + p.text + "')")});
    return t;
}

std::vector<std::string> IniFilesOfTree(const std::string& userRoot) {
    std::vector<std::string> files;
    // With "/" emptied, root + "/config" has no double slash, and cutting root.size() characters
    // off a found path leaves a board path with its leading slash.
    const std::string root = userRoot == "/" ? std::string() : userRoot;
    std::error_code ec;
    for (const char* top : {"/config", "/Customer", "/CustomerBackup"}) {
        const fs::path dir = root + top;
        if (!fs::is_directory(dir, ec)) continue;
        // The error_code forms do not throw on a file system error: a directory that cannot be
        // walked ends its own loop, and the files found so far are kept.
        for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end;
             it.increment(ec)) {
            if (!it->is_regular_file(ec) || it->path().extension() != ".ini") continue;
            files.push_back(it->path().string().substr(root.size()));
        }
    }
    // Directory iteration has no defined order; sorting makes it repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

void CheckFiles(const std::string& userRoot, const Run& run, std::map<std::string, IniText>& texts,
                std::vector<Finding>* out) {
    const std::string root = userRoot == "/" ? std::string() : userRoot;
    SystemInfo* si = SystemInfo::GetInstance();
    const auto pairs = BackupPairs(userRoot);
    // The checksum check takes the board path, whereas the direct reads below need root in front.
    auto valid = [&](const std::string& f) { return si->iniparser_CheckCS(f.c_str()) == 1; };
    // This lookup and the next return pointers into pairs, or null for a file that has no partner.
    auto backupOf = [&](const std::string& f) -> const std::string* {
        for (const auto& p : pairs)
            if (p.first == f) return &p.second;
        return nullptr;
    };
    auto fileOf = [&](const std::string& b) -> const std::string* {
        for (const auto& p : pairs)
            if (p.second == b) return &p.first;
        return nullptr;
    };

    for (const std::string& file : IniFilesOfTree(userRoot)) {
        // Stored in the caller's map for the later key checks. The reference stays good because
        // std::map does not move its elements.
        IniText& text = texts[file] = ReadIniText(root + file);
        // A syntax problem does not end the checks of a file; it can get a trailer finding as
        // well.
        for (const auto& [line, what] : text.problems)
            out->push_back(
                {file, line, Severity::kError, "syntax", "",
                 what + ": the whole file does not load" + LoadConsequence(root, file, run)});

        // 16 is the length of "/CustomerBackup/".
        const bool isBackup = file.compare(0, 16, "/CustomerBackup/") == 0;
        if (isBackup) {
            // A bad backup is reported here if it has no partner or its partner is valid. When
            // both are bad, the partner's own finding says so, and a second one is not made.
            const std::string* of = fileOf(file);
            if (!valid(file) && (of == nullptr || valid(*of)))
                out->push_back({file, std::max(text.lines, 1), Severity::kWarning, "trailer", "",
                                of != nullptr ? "no valid checksum trailer: the start-up check "
                                                "replaces this backup with a copy of " +
                                                    *of
                                              : "no valid checksum trailer"});
            continue;
        }
        const std::string* backup = backupOf(file);
        // Three outcomes: a valid backup would overwrite the file, an invalid or absent one leaves
        // nothing to start from, and a file outside the pairs gets the plain message.
        if (!valid(file)) {
            std::string message = "no valid checksum trailer";
            if (backup != nullptr && valid(*backup))
                message += ": the start-up check restores " + *backup +
                           " over this file, and changes made since are lost";
            else if (backup != nullptr)
                message += ", and no valid backup at " + *backup + ": the set does not start";
            out->push_back(
                {file, std::max(text.lines, 1), Severity::kError, "trailer", "", message});
            continue;
        }
        // From here on the file itself is valid, so only its backup is in question.
        if (backup == nullptr) continue;
        std::string mine, theirs;
        ini::ReadBytes(root + file, &mine, nullptr);
        if (!ini::ReadBytes(root + *backup, &theirs, nullptr)) {
            out->push_back({file, 1, Severity::kNote, "backup", "",
                            "no backup at " + *backup + "; the start-up check makes one"});
        } else if (valid(*backup) && mine != theirs) {
            // Filed under the backup, not the file. An invalid backup is not compared, as the
            // backup branch above deals with it on its own turn.
            out->push_back({*backup, 1, Severity::kWarning, "backup", "",
                            "differs from " + file +
                                "; both are valid, so the start-up check keeps both, and a "
                                "later restore brings this copy back"});
        }
    }
}

}  // namespace lint
}  // namespace tool
