#pragma once

#include "PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The plug-in window. The host constructs it at least once just to probe for
// an editor, so construction and destruction stay cheap.
class QuorvelAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit QuorvelAudioProcessorEditor (QuorvelAudioProcessor&);
    ~QuorvelAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    QuorvelAudioProcessor& processorRef;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvelAudioProcessorEditor)
};
