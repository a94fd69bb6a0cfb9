#pragma once

#include <juce_core/juce_core.h>

#include <string_view>

// A name from the shared contract (plain ASCII) as JUCE takes names.
inline juce::String juceText (std::string_view text)
{
    return juce::String (text.data(), text.size());
}
