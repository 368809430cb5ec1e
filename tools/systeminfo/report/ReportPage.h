// The report page: one self-contained HTML document built from the records
// that the SDK received in one or two configuration runs.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace tool {

struct ReportTree {
    std::string root;                // as the user named it
    nlohmann::ordered_json records;  // the document of "report --records"
    std::string libraryOutput;       // the library's own lines during the run
};

// The page for tree a; with b, b's curves are drawn over a's (dashed) and its
// tables set beside a's.
std::string RenderReportPage(const ReportTree& a, const ReportTree* b);

}  // namespace tool
