#pragma once

#include <juce_graphics/juce_graphics.h>

// Reads what the page shows from a picture of the plug-in window, the way a
// user reads it: the needles' angles from the pixels along the dials, and the
// display's values from the shapes of the glyphs drawn there.
namespace halvorine::userpath
{
enum class Dial
{
    left,
    right
};
enum class Segment
{
    shortTerm = 0,
    integrated = 1,
    truePeak = 2,
    loudnessRange = 3
};

// The needle's angle in degrees from straight up (clockwise positive), or
// nothing when no needle-shaped dark line crosses the dial.
std::optional<double> needleAngle (const juce::Image& window, Dial dial);

// The angle the page gives a needle level in VU.
double angleForVu (double vu);

// The value in a display segment spelled as its glyph shapes:
//   '-' minus, '.' point, '1' a narrow stroke, '8' two holes one above the
//   other, '0' one tall hole, 'o' another single hole (4, 6, 9),
//   '#' any other glyph with no hole, 'i' two holes side by side (the
//   infinity sign), '_' a long bar (the dash for a missing range).
// So "-18.0" reads "-18.0", "-∞" reads "-i", "-23.4" reads "-##.o".
juce::String displayShapes (const juce::Image& window, Segment segment);

// How displayShapes() spells a number the page shows as this text ("-23.0").
juce::String shapesOf (const juce::String& shownNumber);

// True when a shape string is a plain number with one decimal, or one of
// the page's own signs for a missing value: what a finite reading looks like.
bool looksLikeAReading (const juce::String& shapes);
} // namespace halvorine::userpath
