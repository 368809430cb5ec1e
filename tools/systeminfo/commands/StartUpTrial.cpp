/*
 * Finds out whether an edit would stop the start-up, without touching the tree. The edit runs with
 * the writer in dry run while a listener collects the bytes it would write; those go into an
 * overlay of the tree, and the start-up is watched there. Only if that run is fatal is the
 * start-up also watched on the tree as it is, to see whether the edit is to blame. The steps share
 * process-wide state: the environment, the writer's dry-run flag and the single service object.
 * Each step puts back or deletes what it used before the next begins.
 */
#include "commands/StartUpTrial.h"

#include <cstdlib>
#include <map>

#include "AtomicFile.h"
#include "lint/Lint.h"
#include "session/CapturedOutput.h"
#include "session/OverlayRoot.h"
#include "session/Session.h"

namespace tool {
namespace {

// What the dry run would have written: real path -> bytes.
std::map<std::string, std::string> g_wouldWrite;
// A second write to the same path replaces the first, so the overlay gets the file's final
// content.
void NoteWouldWrite(const std::string& realPath, const std::string& bytes) {
    g_wouldWrite[realPath] = bytes;
}

// The library's environment for one run on another root, put back after.
class RootFor {
public:
    // Both variables are saved before either is changed. An empty fence leaves the present one in
    // force instead of clearing it.
    RootFor(const std::string& root, const std::string& fence) {
        Save("SYSTEMINFO_ROOT", &root_);
        Save("SYSTEMINFO_ROOT_FENCE", &fence_);
        setenv("SYSTEMINFO_ROOT", root.c_str(), 1);
        if (!fence.empty()) setenv("SYSTEMINFO_ROOT_FENCE", fence.c_str(), 1);
    }
    ~RootFor() {
        Restore("SYSTEMINFO_ROOT", root_);
        Restore("SYSTEMINFO_ROOT_FENCE", fence_);
    }

private:
    // The flag keeps an unset variable apart from one set to "", so that Restore can unset the
    // first and rewrite the second.
    struct Saved {
        bool set = false;
        std::string value;
    };
    static void Save(const char* name, Saved* saved) {
        const char* value = std::getenv(name);
        saved->set = value != nullptr;
        // Copied at once, since the pointer from getenv may not outlive the setenv that follows.
        if (value != nullptr) saved->value = value;
    }
    static void Restore(const char* name, const Saved& saved) {
        if (saved.set)
            setenv(name, saved.value.c_str(), 1);
        else
            unsetenv(name);
    }
    Saved root_, fence_;
};

}  // namespace

lint::Run DryStartUp(Session& session, unsigned projectId) {
    BoardAnswers answers;
    if (projectId != 0) answers.projectId = projectId;
    AnswerAsTold(answers);
    // The earlier setting is put back afterwards rather than plain false, so a caller already in
    // dry run stays in it.
    const bool dry = files::WriterDryRun();
    files::SetWriterDryRun(true);
    lint::Run run;
    {
        CapturedOutput quiet;
        run = lint::WatchStartUp(session.Watch());
        session.EndLibraryOutput();  // a last line without its end stays here
    }
    files::SetWriterDryRun(dry);
    delete SystemInfo::GetInstance();
    return run;
}

// The file and line at fault when lint can tell, else the library's stop.
std::vector<std::string> FatalLines(const lint::Run& run, const std::string& tree,
                                    const std::string& shown) {
    std::map<std::string, lint::IniText> texts;
    for (const lint::Load& l : run.loads) texts[l.file] = lint::ReadIniText(tree + l.file);
    // Loaded files were read above; this adds those known only from key reads, without reading a
    // file twice.
    for (const lint::Read& r : run.reads)
        if (!texts.count(r.file)) texts[r.file] = lint::ReadIniText(tree + r.file);
    std::vector<lint::Finding> findings;
    lint::CheckReads(run, texts, &findings);
    std::vector<std::string> lines;
    auto add = [&](const std::string& file, int line, const std::string& message) {
        lines.push_back(shown + file + ":" + std::to_string(line) + ": error: " + message);
    };
    for (const lint::Finding& f : findings)
        if (f.kind == "fatal") add(f.file, f.line, f.message);
    const std::string stop = "the configuration stops" +
                             (run.fatalMessage.empty() ? "" : ": \"" + run.fatalMessage + "\"") +
                             " (ASSERT FAIL " + run.fatalSignature + " " +
                             std::to_string(run.fatalLine) + ")";
    // A file that does not load is lint's syntax error of that file.
    if (lines.empty() && run.last == lint::Run::Last::kLoad) {
        const lint::Load& l = run.loads[run.lastIndex];
        for (const auto& [line, what] : texts[l.file].problems)
            add(l.file, line, what + ": the whole file does not load, and " + stop);
    }
    if (lines.empty()) add("/config/sys.ini", 0, stop);
    return lines;
}

FatalAfterEdit TryEdit(Session& session, unsigned projectId,
                       const std::function<VAPI_BOOL(SystemInfo&)>& edit) {
    FatalAfterEdit out;
    const std::string userRoot = session.UserRoot();
    const std::string shownRoot = userRoot == "/" ? std::string() : userRoot;
    // Drops what an earlier trial left, which would otherwise end up in this overlay.
    g_wouldWrite.clear();
    VAPI_BOOL done = 0;
    {
        SystemInfo* si = SystemInfo::GetInstance();
        if (projectId != 0) si->m_u16ProjectId = static_cast<U16>(projectId);
        const bool dry = files::WriterDryRun();
        files::SetWriterDryRun(true);
        files::SetDryRunListener(NoteWouldWrite);
        {
            CapturedOutput quiet;  // the edit itself speaks when it is made
            done = edit(*si);
            session.EndLibraryOutput();
        }
        files::SetDryRunListener(nullptr);
        files::SetWriterDryRun(dry);
        delete si;
    }
    // A refused edit, or one that changes nothing: the edit says so itself.
    if (done != 1 || g_wouldWrite.empty()) return out;

    std::map<std::string, std::string> boardFiles;
    for (const auto& [real, bytes] : g_wouldWrite) {
        // The second test demands a slash right after the root: for "/board",
        // "/board/config/sys.ini" passes and is stored as "/config/sys.ini", while "/board2/x" is
        // turned away.
        if (real.compare(0, shownRoot.size(), shownRoot) != 0 ||
            real.compare(shownRoot.size(), 1, "/") != 0) {
            // fatalBefore stays false, so SetMain refuses an edit that could not be tried, just as
            // it refuses a harmful one.
            out.fatal = true;
            out.lines.push_back("cannot try the start-up after the edit: " + real +
                                " lies outside the tree");
            return out;
        }
        boardFiles[real.substr(shownRoot.size())] = bytes;
    }
    OverlayRoot overlay;
    std::string error;
    if (!overlay.Build(userRoot, boardFiles, &error)) {
        out.fatal = true;
        out.lines.push_back("cannot try the start-up after the edit: " + error);
        return out;
    }
    lint::Run after;
    {
        // Scoped to this one run, so the variables are back before the tree itself is tried.
        RootFor onOverlay(overlay.Path(), userRoot);
        after = DryStartUp(session, projectId);
    }
    if (!after.fatal) return out;
    out.fatal = true;
    // The texts are read from the overlay while it still exists, but the lines are shown with the
    // user's own root.
    for (const std::string& line : FatalLines(after, overlay.Path(), shownRoot))
        out.lines.push_back(overlay.MapPaths(line, userRoot));
    // A tree that does not start now is not refused its edits: they may be
    // the way to mend it.
    RootFor onTree(userRoot, std::string());
    out.fatalBefore = DryStartUp(session, projectId).fatal;
    return out;
}

}  // namespace tool
