/*
 * Sets up a processor for streaming by fixing one layout on both main buses, then the rate, block
 * size and prepareToPlay.
 */
#include "PrepareForStreaming.h"

void prepareForStreaming (QuorvelAudioProcessor& processor, const juce::AudioChannelSet& set, double sampleRate, int blockSize)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    // The layout goes in before prepareToPlay, which reads the input bus's layout to prepare the
    // engine.
    processor.setBusesLayout (layout);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
}

void prepareForStreaming (QuorvelAudioProcessor& processor, int channels, double sampleRate, int blockSize)
{
    // Any count but 1, such as 0 or 6, gives stereo.
    prepareForStreaming (processor, channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo(), sampleRate, blockSize);
}
