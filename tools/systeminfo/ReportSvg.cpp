/*
 * Draws a line plot as one SVG string. RenderPlot scans the series for their range, has MakeAxis
 * choose two axes with round steps, and uses these to map values to canvas positions. It then
 * appends grid, frame, labels, curves and legend in that order, which is also the painting order,
 * so curves lie over the grid. Texts from the plot pass through EscapeXml before they enter the
 * markup.
 */
#include "ReportSvg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tool {
namespace {

// Canvas and plot area, in SVG user units.
constexpr double kWidth = 560, kHeight = 300;
// SVG's y grows downward, so kTop is the smaller number. The strip to the right of kRight is left
// for the legend.
constexpr double kLeft = 52, kRight = 400, kTop = 32, kBottom = 250;
constexpr double kLegendX = 412;

std::string Num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

// Ticks come from repeated addition, so zero may arrive as a tiny remainder such as 1e-17. It is
// printed as 0.
std::string TickText(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", std::fabs(v) < 1e-9 ? 0.0 : v);
    return buf;
}

// A step of 1, 2 or 5 times a power of ten that cuts span into about five.
double NiceStep(double span) {
    // A span of 7 gives raw 1.4 and power 1, so the step is 2. A span of 30 gives raw 6, above 5
    // times the power, and falls through to 10.
    if (span <= 0) return 1;
    const double raw = span / 5;
    const double power = std::pow(10, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0})
        if (m * power >= raw) return m * power;
    return 10 * power;
}

// max must be greater than min, since both mappings divide by the difference. MakeAxis sees to
// that.
struct Axis {
    double min = 0, max = 1, step = 1;
    double ToX(double v) const { return kLeft + (v - min) / (max - min) * (kRight - kLeft); }
    // Subtracting from kBottom turns the axis upright: min lands at 250 and max at 32.
    double ToY(double v) const { return kBottom - (v - min) / (max - min) * (kBottom - kTop); }
};

// Zero is always on the axis: curves are read against it.
Axis MakeAxis(double lo, double hi) {
    lo = std::min(lo, 0.0);
    hi = std::max(hi, 0.0);
    Axis a;
    a.step = NiceStep(hi - lo);
    // Both ends move outward to multiples of the step: 0 to 7 with step 2 becomes 0 to 8.
    a.min = std::floor(lo / a.step) * a.step;
    a.max = std::ceil(hi / a.step) * a.step;
    // When all values are zero both ends are 0, and without this the mappings would divide by
    // zero. The axis becomes 0 to 1.
    if (a.max <= a.min) a.max = a.min + a.step;
    return a;
}

}  // namespace

// Both kinds of quote are replaced because the result is also used inside attributes. Escaping a
// text twice would show the entities themselves, so pass raw text.
std::string EscapeXml(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string RenderPlot(const Plot& plot) {
    double lo = 0, hi = 0;
    size_t points = 0;
    for (const PlotSeries& s : plot.series) {
        points = std::max(points, s.y.size());
        for (double v : s.y) lo = std::min(lo, v), hi = std::max(hi, v);
    }
    // x is the index of a point, and the longest series sets the range. With 101 points the span
    // is 100 and the step 20; with one point or none the axis is 0 to 1.
    const Axis x = MakeAxis(0, points > 1 ? static_cast<double>(points - 1) : 1);
    Axis y = MakeAxis(lo, hi);
    // A yMax below the data is ignored, so no curve leaves the frame at the top. The step stays as
    // the data gave it: values up to 40 with yMax 100 keep step 10.
    if (plot.yMax > 0 && hi <= plot.yMax) y.max = plot.yMax;

    std::string svg = "<svg class=\"plot\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " +
                      Num(kWidth) + " " + Num(kHeight) + "\" role=\"img\" aria-label=\"" +
                      EscapeXml(plot.title) + "\">\n";
    svg += "<title>" + EscapeXml(plot.title) + "</title>\n";
    svg += "<text class=\"title\" x=\"" + Num(kLeft) + "\" y=\"20\">" + EscapeXml(plot.title) +
           "</text>\n";
    // Grid and ticks.
    svg += "<g class=\"grid\">\n";
    // The half step of slack keeps the last tick when the summed v ends slightly above max.
    for (double v = y.min; v <= y.max + y.step / 2; v += y.step) {
        const std::string py = Num(y.ToY(v));
        svg += "<line x1=\"" + Num(kLeft) + "\" y1=\"" + py + "\" x2=\"" + Num(kRight) +
               "\" y2=\"" + py + "\"/><text class=\"tick\" x=\"" + Num(kLeft - 6) + "\" y=\"" + py +
               "\" text-anchor=\"end\" dominant-baseline=\"middle\">" + TickText(v) + "</text>\n";
    }
    for (double v = x.min; v <= x.max + x.step / 2; v += x.step) {
        const std::string px = Num(x.ToX(v));
        svg += "<line x1=\"" + px + "\" y1=\"" + Num(kTop) + "\" x2=\"" + px + "\" y2=\"" +
               Num(kBottom) + "\"/><text class=\"tick\" x=\"" + px + "\" y=\"" + Num(kBottom + 16) +
               "\" text-anchor=\"middle\">" + TickText(v) + "</text>\n";
    }
    svg += "</g>\n";
    svg += "<rect class=\"frame\" x=\"" + Num(kLeft) + "\" y=\"" + Num(kTop) + "\" width=\"" +
           Num(kRight - kLeft) + "\" height=\"" + Num(kBottom - kTop) + "\"/>\n";
    svg += "<text class=\"label\" x=\"" + Num((kLeft + kRight) / 2) + "\" y=\"" +
           Num(kBottom + 38) + "\" text-anchor=\"middle\">" + EscapeXml(plot.xLabel) + "</text>\n";
    svg += "<text class=\"label\" transform=\"translate(14 " + Num((kTop + kBottom) / 2) +
           ") rotate(-90)\" text-anchor=\"middle\">" + EscapeXml(plot.yLabel) + "</text>\n";

    double legendY = kTop + 8;
    for (size_t n = 0; n < plot.series.size(); ++n) {
        const PlotSeries& s = plot.series[n];
        // Skipped before legendY moves, so an empty series leaves no gap in the legend.
        if (s.y.empty()) continue;
        // A curve drawn over an equal one hides it; the legend says so.
        std::string legend = s.label;
        // Equal means the same values and length, compared exactly. The first earlier match is
        // named, so a curve C equal to A reads "C = A".
        for (size_t m = 0; m < n; ++m)
            if (plot.series[m].y == s.y) {
                legend += " = " + plot.series[m].label;
                break;
            }
        std::string d;
        // The first point moves the pen and the others draw lines. With x from 0 to 3 and y from 0
        // to 8, the values 0 and 4 start the path "M52.0 250.0 L168.0 141.0".
        for (size_t i = 0; i < s.y.size(); ++i)
            d += (i == 0 ? "M" : " L") + Num(x.ToX(static_cast<double>(i))) + " " +
                 Num(y.ToY(s.y[i]));
        const std::string stroke =
            "stroke=\"" + EscapeXml(s.color) + "\"" + (s.dashed ? " stroke-dasharray=\"6 4\"" : "");
        // data-series holds the plain label, without the "= ..." that the legend may add.
        svg += "<path class=\"curve\" data-series=\"" + EscapeXml(s.label) + "\" " + stroke +
               " d=\"" + d + "\"/>\n";
        svg += "<line class=\"key\" x1=\"" + Num(kLegendX) + "\" y1=\"" + Num(legendY) +
               "\" x2=\"" + Num(kLegendX + 24) + "\" y2=\"" + Num(legendY) + "\" " + stroke +
               "/><text class=\"legend\" x=\"" + Num(kLegendX + 30) + "\" y=\"" + Num(legendY) +
               "\" dominant-baseline=\"middle\">" + EscapeXml(legend) + "</text>\n";
        legendY += 18;
    }
    svg += "</svg>\n";
    return svg;
}

}  // namespace tool
