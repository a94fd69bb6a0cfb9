#pragma once

#include <juce_core/juce_core.h>

#include <string>

// Writes the whole text into the file, making its folder as needed; false,
// said on standard error, when it cannot.
bool writeText (const juce::File& file, const std::string& text);
