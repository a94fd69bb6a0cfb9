#pragma once

#include <juce_core/juce_core.h>

#include <string_view>

// Pieces of the JSON texts sent to the page. The page and the host may run in
// any locale, so numbers are always written with "." as the point.
void appendAscii (juce::String& text, std::string_view ascii);
void appendFixed (juce::String& text, float value, int decimals);
void appendWhole (juce::String& text, std::uint64_t value);
