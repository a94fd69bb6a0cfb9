#pragma once

#include "PluginProcessor.h"

// Sets a processor up the way a host does before it streams: the layout on both
// buses, the rate and block size, then prepareToPlay. For the tests that drive
// the processor without a host.
void prepareForStreaming (QuorvelAudioProcessor& processor, const juce::AudioChannelSet& layout, double sampleRate, int blockSize);

// The same with a mono (one channel) or stereo layout.
void prepareForStreaming (QuorvelAudioProcessor& processor, int channels, double sampleRate, int blockSize);
