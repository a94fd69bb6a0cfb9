#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// One thing to measure: a file, or standard input when named "-".
struct MeasureInput
{
    juce::File file;
    juce::String name;
    juce::int64 bytes = 0;
};

// The inputs the command line names, in its order. A directory stands for
// the audio files anywhere below it, chosen by extension and sorted by path
// so that every run lists them the same way; a named file is taken whatever
// its extension, and one that does not exist is kept, to be reported.
std::vector<MeasureInput> walkInputs (const juce::StringArray& arguments);
