// The command line of one systeminfo command, parsed by CLI11: the options
// every command shares, and usage errors and help in the tool's own form.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli/Command.h"
#include "session/BoardAnswers.h"

namespace tool {

class CommandLine {
public:
    // session: takes -q once the line is parsed.
    CommandLine(const Command& cmd, Session& session);

    CLI::App& App() { return *app_; }
    // "-r, --root DIR": the board tree; a usage error when it is not a directory.
    void AddRoot(std::string* root);
    // "-j, --json".
    void AddJson(bool* json);
    // "--project-id N" of the commands that work on the files as the set has
    // them after start-up: 1 to 65534, 0 when not given.
    void AddModelIndex(unsigned* id);
    // The board answer options (see BoardAnswers).
    void AddBoardAnswers(BoardAnswers* answers);
    // The plain arguments, in order; without this a plain argument is a usage
    // error.
    void AddArguments(std::vector<std::string>* args, const char* name);
    // A check run once the command line is parsed: a usage error's reason, or empty.
    void Check(std::function<std::string()> check) { checks_.push_back(std::move(check)); }

    // Parses args. -1 when the command goes on; otherwise the status to
    // return at once (help printed, or a usage error reported).
    int Parse(const std::vector<std::string>& args);

    void PrintHelp(std::FILE* out) const;

private:
    const Command& cmd_;
    Session& session_;
    std::unique_ptr<CLI::App> app_;
    std::vector<std::function<std::string()>> checks_;
    std::vector<std::string>* arguments_ = nullptr;
    // Board answers as written, checked after parsing.
    struct AnswerText {
        std::string cmdline, projectId, backupProjectId, dtv;
        std::vector<std::string> routes;
    };
    std::unique_ptr<AnswerText> answerText_;
    std::string modelIndexText_;
    bool quiet_ = false;
};

}  // namespace tool
