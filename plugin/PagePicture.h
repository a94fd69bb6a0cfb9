#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <variant>

// The picture of the graph the page sends with a save: a PNG as a data URL
// ("data:image/png;base64,...") or as bare base64.
namespace pagepicture
{
// More than a PNG of the largest window at twice its pixels could need.
inline constexpr int maxTextLength = 64 * 1024 * 1024;

// Why the page's argument cannot be a picture, judged without decoding it:
// it is not text, or longer than any picture. Nothing when it may be one.
// Cheap, for the message thread.
std::optional<juce::String> refusedUnread (const juce::var& argument);

// The PNG's bytes, once they are a whole PNG; otherwise why not, in words
// for the page. This reads every byte: not on the message thread.
std::variant<juce::MemoryBlock, juce::String> decode (const juce::String& text);

inline constexpr const char* notText = "the page sent no picture of the graph";
inline constexpr const char* tooLarge = "the page's picture of the graph is larger than any window makes";
inline constexpr const char* notPng = "the page's picture of the graph is not a PNG image";
} // namespace pagepicture
