/*
 * Builds a command's options on CLI11 and turns what was typed into checked values. The Add
 * methods bind options to the caller's variables or to text held by this object, and most of them
 * also register a check for later. Parse lets CLI11 read the line, sorts what it left over, then
 * runs the checks in the order they were added; these validate and convert the text. Pointers
 * given to the Add methods must therefore stay valid until Parse returns.
 */
#include "cli/CommandLine.h"

#include <filesystem>

#include "session/Session.h"

namespace tool {
namespace {

const char kAnswersGroup[] = "board answers";
const char kAnswersHeading[] =
    "What the SDK and the board answer (defaults: the tree's own proc/cmdline, if\n"
    "any; erased flash; every standard supported; mode 1 (DVBT) on every route)";

// Blanks around items and empty items are dropped: "DVBT, ,0x20," gives "DVBT" and "0x20".
std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    // With start equal to the size one last empty item is cut and dropped, then start passes the
    // size and the loop ends.
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        std::string item = text.substr(start, end - start);
        // For an item of blanks the search returns npos and everything is erased. On the empty
        // string the next line's npos + 1 wraps to 0, which is a valid position.
        item.erase(0, item.find_first_not_of(' '));
        item.erase(item.find_last_not_of(' ') + 1);
        if (!item.empty()) out.push_back(item);
        start = end + 1;
    }
    return out;
}

// A mask given as a number or as a standard's name.
bool ParseMask(const std::string& text, int* mask) {
    // Names are tried before numbers and must match exactly. 0 is accepted here; a caller that
    // cannot use it has to refuse it.
    auto it = DtvMasksByName().find(text);
    if (it != DtvMasksByName().end()) {
        *mask = it->second;
        return true;
    }
    long v;
    if (!ParseNumber(text, 0, 255, &v)) return false;
    *mask = static_cast<int>(v);
    return true;
}

// "-r, --root DIR"
std::string OptionNames(const CLI::Option& opt) {
    std::string names;
    for (const std::string& s : opt.get_snames()) names += (names.empty() ? "-" : ", -") + s;
    for (const std::string& l : opt.get_lnames()) names += (names.empty() ? "--" : ", --") + l;
    // Flags take no value and have type size 0, so no value name is shown for them.
    if (opt.get_type_size() != 0 && !opt.get_type_name().empty())
        names += " " + opt.get_type_name();
    return names;
}

}  // namespace

CommandLine::CommandLine(const Command& cmd, Session& session)
    : cmd_(cmd), session_(session), app_(std::make_unique<CLI::App>()) {
    app_->name(std::string("systeminfo ") + cmd.name);
    // Unknown options and arguments are reported in the tool's own words.
    app_->allow_extras(true);
    // A repeated option: the last one counts, as it always has.
    app_->option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    // CLI11 copies the defaults into an option when it is created, so the policy above must be set
    // before this and later add calls.
    app_->set_help_flag("-h,--help", "this help");
    app_->add_flag("-q,--quiet", quiet_, "no library log lines on stderr");
}

void CommandLine::AddRoot(std::string* root) {
    app_->add_option("-r,--root", *root, "the board tree (default: $SYSTEMINFO_ROOT, else /)")
        ->type_name("DIR");
    // Runs inside Parse, when *root has its final value. An absent --root leaves an empty root,
    // which passes.
    Check([this, root] {
        // An empty name would silently mean the PC's own /.
        if (root->empty() && app_->count("--root") > 0)
            return std::string("--root needs a directory, not an empty name");
        if (!root->empty() && !std::filesystem::is_directory(*root))
            return "no board tree at '" + *root + "'";
        return std::string();
    });
}

void CommandLine::AddJson(bool* json) {
    app_->add_flag("-j,--json", *json, "print one JSON document");
}

// AddBoardAnswers also defines --project-id, and CLI11 refuses a second option of the same name,
// so a command can use one of the two but not both.
void CommandLine::AddModelIndex(unsigned* id) {
    // Read as text and converted in the check, so that ParseNumber's syntax applies and the
    // message can quote what was typed.
    app_->add_option("--project-id", modelIndexText_,
                     "the project identifier the set holds after start-up (the N of Model_N\n"
                     "in sys.ini); needed when sys.ini selects the model by project identifier")
        ->type_name("N");
    Check([this, id] {
        long n = 0;
        *id = 0;
        // 0 lies outside the accepted range, so the caller can take it to mean that no identifier
        // was given.
        if (app_->count("--project-id") == 0) return std::string();
        if (!ParseNumber(modelIndexText_, 1, 0xFFFE, &n))
            return "--project-id needs a number from 1 to 65534, not '" + modelIndexText_ + "'";
        *id = static_cast<unsigned>(n);
        return std::string();
    });
}

void CommandLine::AddBoardAnswers(BoardAnswers* answers) {
    // CLI11 keeps references to these strings and writes them during Parse, so they live in an
    // object owned by this one and not on the stack.
    answerText_ = std::make_unique<AnswerText>();
    AnswerText& t = *answerText_;
    app_->add_option("--cmdline", t.cmdline,
                     "kernel command line (the tree's proc/cmdline is not touched)")
        ->type_name("TEXT")
        ->group(kAnswersGroup);
    app_->add_option("--project-id", t.projectId,
                     "project identifier in SPI flash, at the addresses sys.ini names")
        ->type_name("N")
        ->group(kAnswersGroup);
    app_->add_option("--backup-project-id", t.backupProjectId,
                     "the backup copy of the identifier (default: as --project-id)")
        ->type_name("N")
        ->group(kAnswersGroup);
    app_->add_option("--dtv", t.dtv,
                     "DTV standards the SDK supports: masks or names, e.g. DVBT,DVBC,0x20")
        ->type_name("LIST")
        ->group(kAnswersGroup);
    // TakeAll overrides the default policy; otherwise the last --route would replace the earlier
    // ones.
    app_->add_option("--route", t.routes, "mode of SDK route IDX as a mask or a name; repeatable")
        ->type_name("IDX=MASK")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->group(kAnswersGroup);
    // An answer is stored only when its option was given, so the defaults in *answers survive.
    // asArgs collects the accepted answers again as command-line words.
    Check([this, answers] {
        AnswerText& t = *answerText_;
        long n;
        if (app_->count("--cmdline") > 0) {
            answers->cmdline = t.cmdline;
            // The "=" form keeps name and value in one word, so a text that begins with a dash is
            // not read as an option.
            answers->asArgs.insert(answers->asArgs.end(), {"--cmdline=" + t.cmdline});
        }
        if (app_->count("--project-id") > 0) {
            if (!ParseNumber(t.projectId, 0, 0xFFFF, &n))
                return "--project-id needs a number from 0 to 65535, not '" + t.projectId + "'";
            answers->projectId = static_cast<unsigned>(n);
            answers->asArgs.insert(answers->asArgs.end(), {"--project-id", t.projectId});
        }
        if (app_->count("--backup-project-id") > 0) {
            if (!ParseNumber(t.backupProjectId, 0, 0xFFFF, &n))
                return "--backup-project-id needs a number from 0 to 65535, not '" +
                       t.backupProjectId + "'";
            answers->backupProjectId = static_cast<unsigned>(n);
            answers->asArgs.insert(answers->asArgs.end(),
                                   {"--backup-project-id", t.backupProjectId});
        }
        if (app_->count("--dtv") > 0) {
            // The set merges repeats, such as a standard given both by name and by number. Mask 0
            // is refused here although ParseMask allows it.
            std::set<int> masks;
            for (const std::string& item : SplitList(t.dtv)) {
                int mask;
                if (!ParseMask(item, &mask) || mask == 0)
                    return "--dtv: '" + item +
                           "' is neither a standard's name nor a mask from 1 to 255";
                masks.insert(mask);
            }
            answers->dtvMasks = masks;
            answers->asArgs.insert(answers->asArgs.end(), {"--dtv=" + t.dtv});
        }
        for (const std::string& route : t.routes) {
            // One --route may hold several pairs, as in "0=DVBT,1=0x20". A later pair for the same
            // route replaces the earlier one.
            for (const std::string& item : SplitList(route)) {
                const size_t eq = item.find('=');
                long idx;
                int mask;
                // The test for a missing '=' must come first, since the substr calls rely on a
                // real position.
                if (eq == std::string::npos || !ParseNumber(item.substr(0, eq), 0, 255, &idx) ||
                    !ParseMask(item.substr(eq + 1), &mask))
                    return "--route needs IDX=MASK (route 0-255, mask 0-255 or a name), not '" +
                           item + "'";
                answers->routeModes[static_cast<int>(idx)] = mask;
            }
            answers->asArgs.insert(answers->asArgs.end(), {"--route=" + route});
        }
        return std::string();
    });
}

void CommandLine::AddArguments(std::vector<std::string>* args, const char*) {
    // Taken from what CLI11 leaves, not as one of its options: it would read
    // "[a,b]" as a list and drop the brackets, even after "--".
    arguments_ = args;
}

int CommandLine::Parse(const std::vector<std::string>& args) {
    // CLI11 takes arguments from the back of the vector, so they are handed over in reverse.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        // Help and mismatch exceptions derive from ParseError, so their handlers must stand before
        // the general one.
        app_->parse(reversed);
    } catch (const CLI::CallForHelp&) {
        PrintHelp(stdout);
        return kOk;
    } catch (const CLI::ArgumentMismatch& e) {
        // "--root: 1 required DIR missing": named as the user wrote it.
        std::string what = e.what();
        const std::string name = what.substr(0, what.find(':'));
        // CLI11 may name the option by its long form. The loop looks for the spelling typed, so
        // "-r" without a value gives "-r needs a value".
        std::string written = name;
        if (const CLI::Option* opt = app_->get_option_no_throw(name)) {
            for (const std::string& a : args)
                if (opt->check_name(a)) written = a;
        }
        return UsageError(cmd_, written + " needs a value");
    } catch (const CLI::ParseError& e) {
        return UsageError(cmd_, e.what());
    }
    session_.SetQuiet(quiet_);
    // What CLI11 left, as typed and in order: "--", unknown options and the
    // plain arguments.
    bool ended = false;
    for (const std::string& a : app_->remaining()) {
        // The first "--" ends the options and is dropped; a second one is an ordinary argument.
        if (a == "--" && !ended) {
            ended = true;
            continue;
        }
        // A lone "-" is let through as an argument, and after "--" so is anything that starts with
        // a dash.
        if (!ended && a.size() > 1 && a[0] == '-')
            return UsageError(cmd_, "unknown option '" + a + "'");
        if (arguments_ == nullptr) return UsageError(cmd_, "unexpected argument '" + a + "'");
        arguments_->push_back(a);
    }
    // Leftovers were judged first, so an unknown option is reported before a bad value. The first
    // failing check ends the parse.
    for (const auto& check : checks_)
        if (std::string reason = check(); !reason.empty()) return UsageError(cmd_, reason);
    // -1 is not an exit status, so it tells the caller to carry on with the command.
    return -1;
}

void CommandLine::PrintHelp(std::FILE* out) const {
    std::fprintf(out, "usage: systeminfo %s\n%s\n", cmd_.usage, cmd_.summary);
    if (cmd_.details != nullptr) std::fprintf(out, "\n%s", cmd_.details);
    // Groups are collected in order of first appearance, then printed one by one, so options of a
    // group stand together even if they were added apart.
    std::vector<std::string> groups;
    for (const CLI::Option* opt : app_->get_options()) {
        // An option without names is a positional argument and has no line here.
        if (opt->get_lnames().empty() && opt->get_snames().empty()) continue;
        if (std::find(groups.begin(), groups.end(), opt->get_group()) == groups.end())
            groups.push_back(opt->get_group());
    }
    for (const std::string& group : groups) {
        // "Options" is CLI11's own name for the default group.
        std::fprintf(out, "\n%s:\n",
                     group == "Options"       ? "options"
                     : group == kAnswersGroup ? kAnswersHeading
                                              : group.c_str());
        for (const CLI::Option* opt : app_->get_options()) {
            if (opt->get_group() != group) continue;
            if (opt->get_lnames().empty() && opt->get_snames().empty()) continue;
            std::string names = OptionNames(*opt);
            std::string text = opt->get_description();
            // Continuation lines under the description's column.
            for (size_t nl = text.find('\n'); nl != std::string::npos; nl = text.find('\n', nl + 1))
                text.insert(nl + 1, std::string(26, ' ')), nl += 26;
            // Two blanks, 22 characters of names and two more blanks make the 26 columns used for
            // continuation lines; change them together. "-r, --root DIR" has 14 characters and is
            // padded, while names over 22 get a line of their own.
            if (names.size() > 22)
                std::fprintf(out, "  %s\n%26s%s\n", names.c_str(), "", text.c_str());
            else
                std::fprintf(out, "  %-22s  %s\n", names.c_str(), text.c_str());
        }
    }
}

}  // namespace tool
