#include "LoudnessPlot.h"

#include "MarkupText.h"
#include "meter/Loudness.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace
{
constexpr double width = 960.0, height = 360.0;
constexpr double left = 56.0, right = 16.0, top = 40.0, bottom = 36.0;
constexpr double plotWidth = width - left - right, plotHeight = height - top - bottom;
constexpr double pointsPerSecond = 10.0;

std::string fixed (double value)
{
    char text[32];
    std::snprintf (text, sizeof text, "%.1f", value);
    return text;
}

struct Scale
{
    double seconds, floor, ceiling;

    double x (double t) const { return left + plotWidth * std::clamp (t / seconds, 0.0, 1.0); }
    double y (double lufs) const { return top + plotHeight * (ceiling - std::clamp (lufs, floor, ceiling)) / (ceiling - floor); }
};

// A line broken where there is no value; at most one point per pixel column,
// the loudest of those it stands for, so that hours stay a small file.
std::string polylines (const std::vector<PlotPoint>& points, float PlotPoint::*reading, const Scale& scale, const std::string& style)
{
    std::string svg, run;
    const auto columns = static_cast<std::size_t> (plotWidth);
    const auto perColumn = std::max<std::size_t> (1, points.size() / columns + 1);
    for (std::size_t start = 0; start < points.size(); start += perColumn)
    {
        float loudest = loudness::noLoudness;
        for (std::size_t i = start; i < std::min (points.size(), start + perColumn); ++i)
            loudest = std::max (loudest, points[i].*reading);
        if (static_cast<double> (loudest) <= scale.floor)
        {
            if (! run.empty())
                svg += "<polyline " + style + " points=\"" + run + "\"/>\n";
            run.clear();
            continue;
        }
        if (! run.empty())
            run.append (" ");
        run.append (fixed (scale.x (static_cast<double> (start + 1) / pointsPerSecond))).append (",").append (fixed (scale.y (static_cast<double> (loudest))));
    }
    if (! run.empty())
        svg += "<polyline " + style + " points=\"" + run + "\"/>\n";
    return svg;
}

std::string horizontal (double y, const std::string& style)
{
    return "<line x1=\"" + fixed (left) + "\" x2=\"" + fixed (width - right) + "\" y1=\"" + fixed (y) + "\" y2=\"" + fixed (y) + "\" " + style + "/>\n";
}
} // namespace

void appendToPlot (PlotData& album, const std::vector<PlotPoint>& points)
{
    if (! album.points.empty())
        album.joins.push_back (static_cast<double> (album.points.size()) / pointsPerSecond);
    album.points.insert (album.points.end(), points.begin(), points.end());
}

std::string loudnessPlotSvg (const PlotData& plot, const std::optional<DeliveryTarget>& target)
{
    const double seconds = std::max (0.1, static_cast<double> (plot.points.size()) / pointsPerSecond);
    const double ceilingLevel = target ? target->maxTruePeak : 0.0;
    const double floor = std::min (-60.0, target ? std::floor (target->lufs - 36.0) : -60.0);
    const Scale scale { seconds, floor, 0.0 };

    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + fixed (width) + "\" height=\"" + fixed (height)
                      + "\" viewBox=\"0 0 " + fixed (width) + " " + fixed (height) + "\" font-family=\"sans-serif\" font-size=\"11\">\n"
                      + "<rect width=\"100%\" height=\"100%\" fill=\"#fbfaf6\"/>\n"
                      + "<text x=\"" + fixed (left) + "\" y=\"22\" font-size=\"14\">" + markupEscaped (plot.title) + "</text>\n";

    for (double level = 0.0; level >= floor; level -= 6.0)
        svg += horizontal (scale.y (level), "stroke=\"#ddd\"") + "<text x=\"" + fixed (left - 6) + "\" y=\"" + fixed (scale.y (level) + 4)
               + "\" text-anchor=\"end\">" + fixed (level) + "</text>\n";
    const double step = std::max (1.0, std::pow (10.0, std::floor (std::log10 (seconds / 2.0))));
    for (double t = 0.0; t <= seconds; t += step * (seconds / step > 12.0 ? 5.0 : 1.0))
        svg += "<text x=\"" + fixed (scale.x (t)) + "\" y=\"" + fixed (height - bottom + 16) + "\" text-anchor=\"middle\">"
               + fixed (t) + " s</text>\n";
    svg += "<text x=\"12\" y=\"" + fixed (top + plotHeight / 2) + "\" transform=\"rotate(-90 12 " + fixed (top + plotHeight / 2)
           + ")\" text-anchor=\"middle\">LUFS</text>\n";

    if (target)
        svg += "<rect x=\"" + fixed (left) + "\" width=\"" + fixed (plotWidth) + "\" y=\"" + fixed (scale.y (target->lufs + target->tolerance))
               + "\" height=\"" + fixed (scale.y (target->lufs - target->tolerance) - scale.y (target->lufs + target->tolerance))
               + "\" fill=\"#3a9a5b\" fill-opacity=\"0.18\"><title>target " + markupEscaped (target->name) + "</title></rect>\n";
    for (const auto join : plot.joins)
        svg += "<line x1=\"" + fixed (scale.x (join)) + "\" x2=\"" + fixed (scale.x (join)) + "\" y1=\"" + fixed (top) + "\" y2=\""
               + fixed (top + plotHeight) + "\" stroke=\"#999\" stroke-dasharray=\"2 3\"/>\n";

    svg += polylines (plot.points, &PlotPoint::momentary, scale, "fill=\"none\" stroke=\"#9bb7d4\" stroke-width=\"1\"");
    svg += polylines (plot.points, &PlotPoint::shortTerm, scale, "fill=\"none\" stroke=\"#1d4f91\" stroke-width=\"1.6\"");
    if (plot.integrated > loudness::noLoudness)
        svg += horizontal (scale.y (static_cast<double> (plot.integrated)), "stroke=\"#c0392b\" stroke-dasharray=\"6 4\" stroke-width=\"1.4\"");

    for (std::size_t i = 0; i < plot.points.size(); ++i)
        if (static_cast<double> (plot.points[i].truePeak) > ceilingLevel + 1e-9)
            svg += "<rect x=\"" + fixed (scale.x (static_cast<double> (i) / pointsPerSecond) - 1) + "\" y=\"" + fixed (top - 6)
                   + "\" width=\"3\" height=\"6\" fill=\"#e74c3c\"><title>true peak " + fixed (static_cast<double> (plot.points[i].truePeak))
                   + " dBTP</title></rect>\n";

    const std::pair<const char*, std::string> legend[] { { "#9bb7d4", "momentary" },
                                                         { "#1d4f91", "short-term" },
                                                         { "#c0392b", "integrated " + fixed (static_cast<double> (plot.integrated)) + " LUFS" },
                                                         { "#e74c3c", "true peak over " + fixed (ceilingLevel) + " dBTP" } };
    double x = width - right - 470.0;
    for (const auto& [colour, label] : legend)
    {
        svg += "<rect x=\"" + fixed (x) + "\" y=\"14\" width=\"10\" height=\"10\" fill=\"" + colour + "\"/><text x=\"" + fixed (x + 14)
               + "\" y=\"23\">" + label + "</text>\n";
        x += 24.0 + 6.0 * static_cast<double> (label.size());
    }
    return svg + "</svg>\n";
}
