// The systeminfo tool as the tool tests run it: the built binary on a
// board tree, its JSON document, and edits of a tree's INI files.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "BoardTree.h"

namespace tooltest {

using nlohmann::json;
using testsupport::BoardTree;
using testsupport::SplitCommandResult;

SplitCommandResult Tool(const std::vector<std::string>& args);

// The JSON document on stdout; a test failure (and null) when there is none.
json Document(const SplitCommandResult& r);

// Sets KEY = VALUE in [section] of a board file: replaces the key's line, or
// adds the key right after the section header.
void SetIniValue(const BoardTree& board, const std::string& file, const std::string& section,
                 const std::string& key, const std::string& value);
// Removes the line of KEY from a board file.
void RemoveLine(const BoardTree& board, const std::string& file, const std::string& key);

// The first call of that name in a run document, or null.
const json* FindCall(const json& doc, const std::string& name);

// Tests of the tool; skipped when the tool is not built.
class ToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (testsupport::ToolPath().empty()) GTEST_SKIP() << "the host tool is not built";
    }
    // A writable copy of the example board.
    BoardTree board_;
    const std::string& Root() {
        if (!copied_) {
            board_.CopyExampleBoard();
            copied_ = true;
        }
        return board_.Root();
    }

private:
    bool copied_ = false;
};

}  // namespace tooltest
