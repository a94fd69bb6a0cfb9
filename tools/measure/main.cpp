#include "MeasureSession.h"

#include <juce_events/juce_events.h>

#include <iostream>
#include <string>

namespace
{
constexpr const char* usage =
    "usage: halvorine-measure [--block N] [--log] FILE...\n"
    "  Measures each audio file (WAV, AIFF, FLAC, Ogg, MP3) as the plug-in would\n"
    "  and prints one JSON line per file.\n"
    "  --block N  host block size in samples (default 512)\n"
    "  --log      also print the readings every 100 ms of audio\n";

bool parseBlockSize (const std::string& text, int& blockSize)
{
    try
    {
        std::size_t used = 0;
        const int value = std::stoi (text, &used);
        if (used != text.size() || value < 1 || value > (1 << 20))
            return false;
        blockSize = value;
        return true;
    }
    catch (const std::exception&)
    {
        return false;
    }
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    MeasureOptions options;
    juce::StringArray files;

    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h")
        {
            std::cout << usage;
            return 0;
        }
        if (arg == "--log")
            options.log = true;
        else if (arg == "--block")
        {
            if (i + 1 >= argc || ! parseBlockSize (argv[++i], options.blockSize))
            {
                std::cerr << "halvorine-measure: --block needs a whole number from 1 to 1048576\n" << usage;
                return 2;
            }
        }
        else
            files.add (juce::String::fromUTF8 (argv[i]));
    }

    if (files.isEmpty())
    {
        std::cerr << usage;
        return 2;
    }

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    bool allMeasured = true;
    for (const auto& path : files)
    {
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);
        allMeasured = measureFile (file, options, formats, std::cout, std::cerr) && allMeasured;
    }

    return allMeasured ? 0 : 1;
}
