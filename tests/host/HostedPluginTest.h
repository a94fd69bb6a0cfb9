#pragma once

#include "TestHost.h"

#include <gtest/gtest.h>

#include <vector>

// The plug-in's own parameters: everything the host lists except the bypass
// parameter that JUCE's VST3 wrapper adds on its own.
inline std::vector<juce::AudioProcessorParameter*> ownParameters (juce::AudioPluginInstance& instance)
{
    std::vector<juce::AudioProcessorParameter*> own;
    for (auto* parameter : instance.getParameters())
        if (parameter != instance.getBypassParameter())
            own.push_back (parameter);
    return own;
}

inline juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* parameter : ownParameters (instance))
        if (parameter->getName (64) == name)
            return parameter;
    return nullptr;
}

inline constexpr double hostSampleRate = 48000.0;
inline constexpr int hostMaxBlockSize = 4096;

// A freshly loaded instance per test, as a DAW gets when it adds the plug-in to a track.
class HostedPluginTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        juce::String error;
        plugin = halvorine::host::loadPlugin (hostSampleRate, hostMaxBlockSize, error);
        ASSERT_NE (plugin, nullptr) << error.toStdString();
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
};
