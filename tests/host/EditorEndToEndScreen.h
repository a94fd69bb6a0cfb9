#pragma once

#include <juce_graphics/juce_graphics.h>

// What a user would see and do: pixels read back from the X server, and mouse
// clicks injected through the XTest extension, both in screen coordinates.
namespace halvorine::endtoend
{
juce::Image grabScreen (juce::Rectangle<int> area);
void click (juce::Point<int> screenPosition);
int countDifferentPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area);
int countPixelsNear (const juce::Image& image, juce::Colour colour, int tolerance);
} // namespace halvorine::endtoend
