#include "UserPathFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
#include <vector>

using namespace halvorine::userpath;

namespace
{
// Where the page puts things in a 560 x 360 window, in the editor's coordinates:
// the footer's view button, the legend's scale choice, and the plot the
// loudness axis spans from top to bottom.
constexpr juce::Point<int> viewButton { 280, 342 };
constexpr juce::Point<int> scaleChoice { 455, 26 };
const juce::Rectangle<int> plot { 46, 38, 486, 180 };
// One click on the scale moves it from the fitted range to EBU +9, which with
// no target reaches from 18 LU below -23 LUFS to 9 LU above it.
constexpr double axisTop = -14.0, axisBottom = -41.0;
const juce::Colour shortTermLine { 0xfff1e4c4 };

// A programme of steps, ending on the calibration level long enough for the
// short-term window to hold nothing else.
BlockSource steps()
{
    struct Step
    {
        double fromSeconds;
        float dbfs;
    };
    static constexpr std::array<Step, 3> programme { { { 0.0, -24.0f }, { 2.0, -20.0f }, { 4.0, -18.0f } } };
    return [] (juce::AudioBuffer<float>& buffer, juce::int64 firstSample, double sampleRate)
    {
        const auto seconds = static_cast<double> (firstSample) / sampleRate;
        auto level = programme.front().dbfs;
        for (const auto& step : programme)
            if (seconds >= step.fromSeconds)
                level = step.dbfs;
        sine (level) (buffer, firstSample, sampleRate);
    };
}

bool isLinePixel (juce::Colour c)
{
    return std::abs (c.getRed() - shortTermLine.getRed()) <= 40 && std::abs (c.getGreen() - shortTermLine.getGreen()) <= 40
           && std::abs (c.getBlue() - shortTermLine.getBlue()) <= 40;
}

// Where the short-term line ends: its rightmost column inside the plot and the
// mean height of its pixels there. Rows the line colour crosses from side to
// side are level lines (the integrated loudness), not the take's line; the
// level's label stands at the plot's right end, where this short take never
// reaches.
struct LineEnd
{
    int x;
    double y;
};

std::optional<LineEnd> shortTermLineEnd (const juce::Image& shot)
{
    std::vector<bool> levelRow (static_cast<size_t> (plot.getHeight()), false);
    for (int y = plot.getY(); y < plot.getBottom(); ++y)
    {
        int across = 0;
        for (int x = plot.getX(); x < plot.getRight(); ++x)
            across += isLinePixel (shot.getPixelAt (x, y)) ? 1 : 0;
        levelRow[static_cast<size_t> (y - plot.getY())] = across > plot.getWidth() / 2;
    }
    auto isLevelRow = [&] (int y)
    {
        for (int r = y - 1; r <= y + 1; ++r)
            if (r >= plot.getY() && r < plot.getBottom() && levelRow[static_cast<size_t> (r - plot.getY())])
                return true;
        return false;
    };

    constexpr int labelRoom = 60;
    for (int x = plot.getRight() - labelRoom; x >= plot.getX(); --x)
    {
        double sum = 0.0;
        int count = 0;
        for (int y = plot.getY(); y < plot.getBottom(); ++y)
            if (! isLevelRow (y) && isLinePixel (shot.getPixelAt (x, y)))
            {
                sum += y;
                ++count;
            }
        if (count > 0)
            return LineEnd { x, sum / count };
    }
    return std::nullopt;
}

double loudnessAt (double y)
{
    return axisTop - (y - plot.getY()) / plot.getHeight() * (axisTop - axisBottom);
}

juce::String describeLine (const juce::Image& shot)
{
    const auto end = shortTermLineEnd (shot);
    if (! end.has_value())
        return "no short-term line";
    return "short-term line ends at x " + juce::String (end->x) + ", y " + juce::String (end->y, 2) + " = "
           + juce::String (loudnessAt (end->y), 2) + " LUFS";
}

int countPixelsApart (const juce::Image& a, const juce::Image& b, int tolerance)
{
    int apart = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            if (std::abs (p.getRed() - q.getRed()) > tolerance || std::abs (p.getGreen() - q.getGreen()) > tolerance
                || std::abs (p.getBlue() - q.getBlue()) > tolerance)
                ++apart;
        }
    return apart;
}

// The dials are gone (their paper is the line's colour too) and a line is drawn.
bool showsLine (const juce::Image& shot)
{
    return halvorine::endtoend::countPixelsNear (shot, juce::Colour (0xffefe5ca), 24) < 1000 && shortTermLineEnd (shot).has_value();
}
} // namespace

class UserPathHistory : public UserPathTest
{
protected:
    // The history view with the EBU +9 scale, once its line has been drawn.
    void showHistoryOnPlusNineScale()
    {
        ASSERT_TRUE (waitForPage (showsLine, 10000)) << describe (last) << "; " << describeLine (last);
        halvorine::endtoend::click (onScreen (scaleChoice));
        halvorine::host::pumpMessages (800);
        last = window();
    }

    juce::Image plotted() const { return last.getClippedImage (plot).createCopy(); }
};

// A programme streamed in real time with the history view shown draws a
// short-term line that ends at the level the display reads; a closed and
// reopened window shows the same history, drawn in the same place.
TEST_F (UserPathHistory, ShortTermLineEndsAtTheDisplayedValueAndComesBackAfterReopening)
{
    openEditor();
    ASSERT_TRUE (waitForPage());
    halvorine::endtoend::click (onScreen (viewButton));
    startAudio (hostSampleRate, streamBlock, steps());

    ASSERT_NO_FATAL_FAILURE (showHistoryOnPlusNineScale());
    ASSERT_TRUE (waitForPage ([] (const juce::Image& s)
                              {
                                  return displayShapes (s, Segment::shortTerm) == "-18.0";
                              },
                              12000))
        << describe (last);
    stopAudio();
    // Lets the last points the stream measured reach the page.
    halvorine::host::pumpMessages (1000);
    last = window();
    EXPECT_EQ (displayShapes (last, Segment::shortTerm), "-18.0") << describe (last);

    const auto end = shortTermLineEnd (last);
    ASSERT_TRUE (end.has_value()) << describe (last);
    // The 1.5 px stroke covers two or three rows of pixels, so the centre read
    // from them may lie up to a pixel and a half from the exact height: 0.225 LU
    // on this axis.
    EXPECT_NEAR (loudnessAt (end->y), -18.0, 0.25) << describeLine (last);

    const auto shot = juce::File (HALVORINE_HISTORY_SCREENSHOT);
    shot.getParentDirectory().createDirectory();
    shot.deleteFile();
    {
        juce::FileOutputStream out (shot);
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (last, out));
    }
    const auto before = plotted();

    closeEditor();
    halvorine::host::pumpMessages (500);
    openEditor();
    // The window opens on the history view it was closed on, with its scale back at the fitted range.
    ASSERT_NO_FATAL_FAILURE (showHistoryOnPlusNineScale());
    ASSERT_TRUE (waitForPage ([&] (const juce::Image& s)
                              {
                                  const auto e = shortTermLineEnd (s);
                                  return e.has_value() && e->x == end->x;
                              },
                              5000))
        << describeLine (last);

    const auto after = plotted();
    // The take's first columns, drawn point by point as they came, may round
    // their edges a few levels away from the same columns drawn in one go.
    EXPECT_EQ (countPixelsApart (before, after, 8), 0) << describeLine (last);
    const auto endAfter = shortTermLineEnd (last);
    ASSERT_TRUE (endAfter.has_value());
    EXPECT_EQ (endAfter->x, end->x);
    EXPECT_NEAR (endAfter->y, end->y, 0.01);
}
