#include "report/ReportSvg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tool {
namespace {

// Canvas width and plot area, in SVG user units; the legend goes below the
// plot area, so the plot takes the whole width and the height grows with it.
constexpr double kWidth = 640;
constexpr double kLeft = 56, kRight = 628, kTop = 32, kBottom = 250;
constexpr double kLegendTop = kBottom + 62, kLineHeight = 15;
// A generous width of one character at the legend's 12px, so that a wrapped
// line always fits its column.
constexpr double kCharWidth = 7.2;

std::string Num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

std::string TickText(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", std::fabs(v) < 1e-9 ? 0.0 : v);
    return buf;
}

// A step of 1, 2 or 5 times a power of ten that cuts span into about five.
double NiceStep(double span) {
    if (span <= 0) return 1;
    const double raw = span / 5;
    const double power = std::pow(10, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0})
        if (m * power >= raw) return m * power;
    return 10 * power;
}

struct Axis {
    double min = 0, max = 1, step = 1;
    double ToX(double v) const { return kLeft + (v - min) / (max - min) * (kRight - kLeft); }
    double ToY(double v) const { return kBottom - (v - min) / (max - min) * (kBottom - kTop); }
    // The ticks: the multiples of step inside the axis.
    std::vector<double> Ticks() const {
        std::vector<double> out;
        for (double v = std::ceil(min / step - 1e-9) * step; v <= max + step * 1e-9; v += step)
            out.push_back(v);
        return out;
    }
};

// Fitted to the points: the axis ends where they end (a 17-point curve ends
// at 16, not at the next round number). Zero is always on the axis: curves are
// read against it.
Axis MakeAxis(double lo, double hi) {
    Axis a;
    a.min = std::min(lo, 0.0);
    a.max = std::max(hi, 0.0);
    if (a.max <= a.min) a.max = a.min + 1;
    a.step = NiceStep(a.max - a.min);
    return a;
}

// text cut into lines of at most width characters, at a space or a '/'
// where there is one (UTF-8 sequences are kept whole).
std::vector<std::string> Wrap(const std::string& text, size_t width) {
    std::vector<std::string> lines;
    std::string rest = text;
    auto chars = [](const std::string& s, size_t bytes) {
        size_t n = 0;
        for (size_t i = 0; i < bytes && i < s.size(); ++i)
            if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) ++n;
        return n;
    };
    while (chars(rest, rest.size()) > width) {
        size_t cut = 0;
        for (size_t i = 0, n = 0; i < rest.size() && n < width; ++i) {
            if ((static_cast<unsigned char>(rest[i]) & 0xC0) != 0x80) ++n;
            cut = i + 1;
            while (cut < rest.size() && (static_cast<unsigned char>(rest[cut]) & 0xC0) == 0x80)
                ++cut;
            i = cut - 1;
        }
        const size_t space = rest.find_last_of(" /", cut - 1);
        if (space != std::string::npos && space > cut / 3) cut = space + 1;
        lines.push_back(rest.substr(0, cut));
        rest = rest.substr(cut);
        while (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
    }
    if (!rest.empty() || lines.empty()) lines.push_back(rest);
    return lines;
}

// A <text> of one or more lines, each a <tspan>.
std::string MultiLineText(const std::string& cls, double x, double y,
                          const std::vector<std::string>& lines) {
    std::string out = "<text class=\"" + cls + "\" x=\"" + Num(x) + "\" y=\"" + Num(y) + "\">";
    for (size_t i = 0; i < lines.size(); ++i)
        out += "<tspan x=\"" + Num(x) + "\"" + (i == 0 ? "" : " dy=\"" + Num(kLineHeight) + "\"") +
               ">" + EscapeXml(lines[i]) + "</tspan>";
    return out + "</text>";
}

}  // namespace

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
    const Axis x = MakeAxis(0, points > 1 ? static_cast<double>(points - 1) : 1);
    const Axis y = MakeAxis(lo, hi);

    // The legend first, for the height: two columns when every entry fits
    // one, else one; an entry's label and source wrapped to its column.
    struct Entry {
        const PlotSeries* series;
        std::vector<std::string> label, source;
    };
    std::vector<Entry> entries;
    size_t longest = 0;
    for (size_t n = 0; n < plot.series.size(); ++n) {
        const PlotSeries& s = plot.series[n];
        if (s.y.empty()) continue;
        // A curve drawn over an equal one hides it; the legend says so.
        std::string legend = s.label;
        for (size_t m = 0; m < n; ++m)
            if (plot.series[m].y == s.y) {
                legend += " = " + plot.series[m].label;
                break;
            }
        entries.push_back({&s, {legend}, {}});
        if (!s.source.empty()) entries.back().source = {s.source};
        longest = std::max({longest, legend.size(), s.source.size()});
    }
    const double keyWidth = 30;
    const size_t columns =
        entries.size() > 1 && longest * kCharWidth + keyWidth < (kRight - 20) / 2 ? 2 : 1;
    const double columnWidth = (kRight - 20) / static_cast<double>(columns);
    const size_t fit = static_cast<size_t>((columnWidth - keyWidth - 8) / kCharWidth);
    for (Entry& e : entries) {
        e.label = Wrap(e.label.front(), fit);
        if (!e.source.empty()) e.source = Wrap(e.source.front(), fit);
    }
    std::vector<double> rowHeights;
    for (size_t i = 0; i < entries.size(); ++i) {
        const double h =
            static_cast<double>(entries[i].label.size() + entries[i].source.size()) * kLineHeight +
            6;
        if (i % columns == 0)
            rowHeights.push_back(h);
        else
            rowHeights.back() = std::max(rowHeights.back(), h);
    }
    double height = kLegendTop;
    for (double h : rowHeights) height += h;
    height += 4;

    std::string svg = "<svg class=\"plot\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " +
                      Num(kWidth) + " " + Num(height) + "\" role=\"img\" aria-label=\"" +
                      EscapeXml(plot.title) + "\">\n";
    svg += "<title>" + EscapeXml(plot.title) + "</title>\n";
    svg += "<text class=\"title\" x=\"" + Num(kLeft) + "\" y=\"20\">" + EscapeXml(plot.title) +
           "</text>\n";
    // Grid and ticks.
    svg += "<g class=\"grid\">\n";
    for (double v : y.Ticks()) {
        const std::string py = Num(y.ToY(v));
        svg += "<line x1=\"" + Num(kLeft) + "\" y1=\"" + py + "\" x2=\"" + Num(kRight) +
               "\" y2=\"" + py + "\"/><text class=\"tick\" x=\"" + Num(kLeft - 6) + "\" y=\"" + py +
               "\" text-anchor=\"end\" dominant-baseline=\"middle\">" + TickText(v) + "</text>\n";
    }
    for (double v : x.Ticks()) {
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

    double rowTop = kLegendTop;
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        const PlotSeries& s = *e.series;
        std::string d;
        for (size_t p = 0; p < s.y.size(); ++p)
            d += (p == 0 ? "M" : " L") + Num(x.ToX(static_cast<double>(p))) + " " +
                 Num(y.ToY(s.y[p]));
        const std::string stroke =
            "stroke=\"" + EscapeXml(s.color) + "\"" + (s.dashed ? " stroke-dasharray=\"6 4\"" : "");
        svg += "<path class=\"curve" + std::string(plot.markers ? " thin" : "") +
               "\" data-series=\"" + EscapeXml(s.label) + "\" " + stroke + " d=\"" + d + "\"/>\n";
        if (plot.markers) {
            // Filled dots for a tree, hollow ones for the tree compared with it.
            svg += "<g class=\"markers\" data-series=\"" + EscapeXml(s.label) + "\" stroke=\"" +
                   EscapeXml(s.color) + "\" fill=\"" + (s.dashed ? "#fff" : EscapeXml(s.color)) +
                   "\">";
            for (size_t p = 0; p < s.y.size(); ++p)
                svg += "<circle cx=\"" + Num(x.ToX(static_cast<double>(p))) + "\" cy=\"" +
                       Num(y.ToY(s.y[p])) + "\" r=\"2.2\"/>";
            svg += "</g>\n";
        }
        if (i % columns == 0 && i > 0) rowTop += rowHeights[i / columns - 1];
        const double left = 20 + static_cast<double>(i % columns) * columnWidth;
        const double keyY = rowTop + kLineHeight / 2;
        svg += "<line class=\"key\" x1=\"" + Num(left) + "\" y1=\"" + Num(keyY - 4) + "\" x2=\"" +
               Num(left + 24) + "\" y2=\"" + Num(keyY - 4) + "\" " + stroke + "/>" +
               MultiLineText("legend", left + keyWidth, keyY, e.label);
        if (!e.source.empty())
            svg +=
                MultiLineText("source", left + keyWidth,
                              keyY + static_cast<double>(e.label.size()) * kLineHeight, e.source);
        svg += "\n";
    }
    svg += "</svg>\n";
    return svg;
}

}  // namespace tool
