#include "TestHost.h"

namespace halvorine::host
{
juce::File builtBundle()
{
    return juce::File { HALVORINE_VST3_BUNDLE };
}

std::vector<juce::PluginDescription> scanBuiltBundle()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, builtBundle().getFullPathName());

    std::vector<juce::PluginDescription> descriptions;
    for (const auto* description : found)
        descriptions.push_back (*description);
    return descriptions;
}

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (double sampleRate, int blockSize, juce::String& error)
{
    const auto descriptions = scanBuiltBundle();
    if (descriptions.empty())
    {
        error = "no VST3 audio effect found in " + builtBundle().getFullPathName();
        return nullptr;
    }

    juce::AudioPluginFormatManager formats;
    formats.addFormat (new juce::VST3PluginFormat());
    return formats.createPluginInstance (descriptions.front(), sampleRate, blockSize, error);
}

void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

bool pumpMessagesUntil (const std::function<bool()>& done, int timeoutMilliseconds)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMilliseconds;
    while (! done())
    {
        if (juce::Time::getMillisecondCounterHiRes() >= deadline)
            return false;
        pumpMessages (10);
    }
    return true;
}
} // namespace halvorine::host
