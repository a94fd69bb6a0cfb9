#pragma once

#include <cstdint>
#include <string>

// Pieces of the JSON texts sent to the page. The page and the host may run in
// any locale, so numbers are always written with "." as the point. The texts
// grow in a std::string, whose appends cost only what they add: appending to a
// juce::String first walks the whole text to find its end.
void appendFixed (std::string& text, float value, int decimals);
void appendWhole (std::string& text, std::uint64_t value);
