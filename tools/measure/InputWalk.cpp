#include "InputWalk.h"

#include <algorithm>

namespace
{
// Compared without regard to case, as files copied from other systems often
// carry upper-case extensions.
constexpr const char* audioExtensions = "wav;wave;bwf;rf64;aif;aiff;aifc;flac;ogg;oga;mp3";

MeasureInput inputFor (const juce::File& file, const juce::String& name)
{
    return { file, name, file.existsAsFile() ? file.getSize() : 0 };
}
} // namespace

std::vector<MeasureInput> walkInputs (const juce::StringArray& arguments)
{
    std::vector<MeasureInput> inputs;
    const auto here = juce::File::getCurrentWorkingDirectory();

    for (const auto& argument : arguments)
    {
        if (argument == "-")
        {
            inputs.push_back ({ juce::File ("/dev/stdin"), "-", 0 });
            continue;
        }

        const auto given = here.getChildFile (argument);
        if (! given.isDirectory())
        {
            inputs.push_back (inputFor (given, given.getFullPathName()));
            continue;
        }

        auto found = given.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::noCycles);
        found.removeIf ([] (const juce::File& file)
                        {
                            return ! file.hasFileExtension (audioExtensions);
                        });
        std::sort (found.begin(), found.end(), [] (const juce::File& a, const juce::File& b)
                   {
                       return a.getFullPathName().compare (b.getFullPathName()) < 0;
                   });
        for (const auto& file : found)
            inputs.push_back (inputFor (file, file.getFullPathName()));
    }
    return inputs;
}
