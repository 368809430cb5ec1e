// Line plots as inline SVG, for the report page.
#pragma once

#include <string>
#include <vector>

namespace tool {

// Text with &, <, >, " and ' written as entities (HTML and SVG alike).
std::string EscapeXml(const std::string& text);

struct PlotSeries {
    std::string label;
    std::vector<double> y;  // one point per x = 0, 1, 2, ...
    std::string color;      // any CSS colour
    bool dashed = false;    // the second tree of a comparison
    std::string source;     // where the values come from, shown under the legend; may be empty
};

struct Plot {
    std::string title;
    std::string xLabel;
    std::string yLabel;
    std::vector<PlotSeries> series;
    bool markers = false;  // a dot on every point: values that jump from point to point
};

// One <svg class="plot"> with axes fitted to the points, ticks, axis labels,
// a legend below the plot area (wrapped, never cut) and one <path
// class="curve"> per series that has points (and no other <path>), so that
// the curves of a plot can be counted.
std::string RenderPlot(const Plot& plot);

}  // namespace tool
