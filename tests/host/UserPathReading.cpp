#include "UserPathReading.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <regex>
#include <vector>

namespace halvorine::userpath
{
namespace
{
    // The page's layout at the editor's reference size of 560 x 360: the dials
    // side by side with a 16 pixel margin and a 14 pixel gap, the display below.
    constexpr double dialWidth = (560.0 - 2 * 16.0 - 14.0) / 2.0;
    constexpr double dialHeight = 222.0;
    constexpr double displayX = 16.0, displayY = 250.0, displayWidth = 528.0;
    constexpr double valueBaseline = displayY + 0.52 * 66.0;

    struct Pivot
    {
        double x, y, radius;
    };

    Pivot pivotOf (Dial dial)
    {
        const auto left = dial == Dial::left ? 16.0 : 16.0 + dialWidth + 14.0;
        return { left + dialWidth / 2.0, 16.0 + 0.9 * dialHeight, std::min (0.66 * dialHeight, (0.5 * dialWidth - 26.0) / std::sin (50.0 * std::numbers::pi / 180.0)) };
    }

    int luminance (juce::Colour c)
    {
        return (c.getRed() * 299 + c.getGreen() * 587 + c.getBlue() * 114) / 1000;
    }

    struct Glyph
    {
        int left = 0, top = 0, right = 0, bottom = 0;
        std::vector<juce::Point<int>> pixels;
        int width() const { return right - left + 1; }
        int height() const { return bottom - top + 1; }
    };

    using Mask = std::vector<std::vector<bool>>;

    std::vector<Glyph> glyphsIn (const Mask& ink)
    {
        const auto h = static_cast<int> (ink.size());
        const auto w = static_cast<int> (ink.front().size());
        Mask seen (static_cast<size_t> (h), std::vector<bool> (static_cast<size_t> (w), false));
        std::vector<Glyph> glyphs;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                if (! ink[(size_t) y][(size_t) x] || seen[(size_t) y][(size_t) x])
                    continue;
                Glyph g { x, y, x, y, {} };
                std::vector<juce::Point<int>> todo { { x, y } };
                seen[(size_t) y][(size_t) x] = true;
                while (! todo.empty())
                {
                    const auto p = todo.back();
                    todo.pop_back();
                    g.pixels.push_back (p);
                    g.left = std::min (g.left, p.x);
                    g.right = std::max (g.right, p.x);
                    g.top = std::min (g.top, p.y);
                    g.bottom = std::max (g.bottom, p.y);
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx)
                        {
                            const auto nx = p.x + dx, ny = p.y + dy;
                            if (nx >= 0 && ny >= 0 && nx < w && ny < h && ink[(size_t) ny][(size_t) nx] && ! seen[(size_t) ny][(size_t) nx])
                            {
                                seen[(size_t) ny][(size_t) nx] = true;
                                todo.push_back ({ nx, ny });
                            }
                        }
                }
                // Specks of anti-aliasing from neighbouring strokes are not glyphs.
                if (g.pixels.size() >= 3)
                    glyphs.push_back (std::move (g));
            }
        std::sort (glyphs.begin(), glyphs.end(), [] (const Glyph& a, const Glyph& b)
                   {
                       return a.left < b.left;
                   });
        return glyphs;
    }

    // The enclosed counters of a glyph (the bowls of 0, 8, ∞), as bounding boxes.
    std::vector<juce::Rectangle<int>> holesOf (const Glyph& g)
    {
        const auto w = g.width() + 2, h = g.height() + 2;
        Mask solid ((size_t) h, std::vector<bool> ((size_t) w, false));
        for (const auto p : g.pixels)
            solid[(size_t) (p.y - g.top + 1)][(size_t) (p.x - g.left + 1)] = true;

        Mask seen ((size_t) h, std::vector<bool> ((size_t) w, false));
        std::vector<juce::Rectangle<int>> holes;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                if (solid[(size_t) y][(size_t) x] || seen[(size_t) y][(size_t) x])
                    continue;
                bool touchesEdge = false;
                int area = 0, x0 = x, x1 = x, y0 = y, y1 = y;
                std::vector<juce::Point<int>> todo { { x, y } };
                seen[(size_t) y][(size_t) x] = true;
                while (! todo.empty())
                {
                    const auto p = todo.back();
                    todo.pop_back();
                    ++area;
                    touchesEdge = touchesEdge || p.x == 0 || p.y == 0 || p.x == w - 1 || p.y == h - 1;
                    x0 = std::min (x0, p.x);
                    x1 = std::max (x1, p.x);
                    y0 = std::min (y0, p.y);
                    y1 = std::max (y1, p.y);
                    const juce::Point<int> next[] { { p.x + 1, p.y }, { p.x - 1, p.y }, { p.x, p.y + 1 }, { p.x, p.y - 1 } };
                    for (const auto n : next)
                        if (n.x >= 0 && n.y >= 0 && n.x < w && n.y < h && ! solid[(size_t) n.y][(size_t) n.x] && ! seen[(size_t) n.y][(size_t) n.x])
                        {
                            seen[(size_t) n.y][(size_t) n.x] = true;
                            todo.push_back (n);
                        }
                }
                if (! touchesEdge && area >= 3)
                    holes.push_back ({ x0, y0, x1 - x0 + 1, y1 - y0 + 1 });
            }
        return holes;
    }

    // The height of a figure in the display's 22 pixel type, rounded down.
    constexpr int digitHeight = 16;

    juce::juce_wchar shapeOf (const Glyph& g)
    {
        if (g.height() <= digitHeight / 3)
        {
            if (g.width() <= digitHeight / 3)
                return '.';
            return g.width() >= digitHeight ? '_' : '-';
        }

        const auto holes = holesOf (g);
        if (holes.size() == 2)
        {
            const auto a = holes[0].getCentre(), b = holes[1].getCentre();
            return std::abs (a.x - b.x) > std::abs (a.y - b.y) ? 'i' : '8';
        }
        if (holes.size() == 1)
            return holes[0].getHeight() * 2 >= g.height() ? '0' : 'o';
        return g.width() * 2 <= g.height() ? '1' : '#';
    }
} // namespace

double angleForVu (double vu)
{
    return -50.0 + std::clamp (std::pow (10.0, (vu - 3.0) / 20.0), 0.0, 1.0) * 100.0;
}

std::optional<double> needleAngle (const juce::Image& window, Dial dial)
{
    const auto pivot = pivotOf (dial);
    // Between the hub and the printed scale only the needle's dark ink crosses
    // every one of these circles; the legends and the scale each cross few.
    const double radii[] { 0.30, 0.38, 0.46, 0.54, 0.62, 0.70 };

    double sum = 0.0;
    int count = 0;
    for (double degrees = -56.0; degrees <= 56.0; degrees += 0.1)
    {
        const auto a = degrees * std::numbers::pi / 180.0;
        bool darkAlongRadius = true;
        for (const auto r : radii)
        {
            const auto x = pivot.x + r * pivot.radius * std::sin (a);
            const auto y = pivot.y - r * pivot.radius * std::cos (a);
            if (luminance (window.getPixelAt ((int) std::floor (x), (int) std::floor (y))) >= 110)
            {
                darkAlongRadius = false;
                break;
            }
        }
        if (darkAlongRadius)
        {
            sum += degrees;
            ++count;
        }
    }
    if (count == 0)
        return std::nullopt;
    return sum / count;
}

juce::String displayShapes (const juce::Image& window, Segment segment)
{
    const auto segmentLeft = displayX + static_cast<int> (segment) * displayWidth / 4.0;
    const auto area = juce::Rectangle<int> ((int) segmentLeft + 10, (int) valueBaseline - 22, (int) (displayWidth / 4.0) - 14, 27);

    // The value is drawn near white; its unit, label and the glass behind it
    // are far darker, so a plain threshold keeps the value's glyphs alone.
    Mask ink ((size_t) area.getHeight(), std::vector<bool> ((size_t) area.getWidth(), false));
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
            ink[(size_t) y][(size_t) x] = luminance (window.getPixelAt (area.getX() + x, area.getY() + y)) >= 150;

    juce::String shapes;
    for (const auto& g : glyphsIn (ink))
        shapes << juce::String::charToString (shapeOf (g));
    return shapes;
}

juce::String shapesOf (const juce::String& shownNumber)
{
    // Each character's shape, by its holes and width: 0 to 9, the minus and the point.
    const juce::String digits ("0123456789-."), shapes ("01##o#o#8o-.");
    juce::String spelled;
    for (const auto c : shownNumber)
        spelled << juce::String::charToString (shapes[digits.indexOfChar (c)]);
    return spelled;
}

bool looksLikeAReading (const juce::String& shapes)
{
    static const std::regex reading { R"(^(-?[180o#]+\.[180o#]|-i|_)$)" };
    return std::regex_match (shapes.toStdString(), reading);
}
} // namespace halvorine::userpath
