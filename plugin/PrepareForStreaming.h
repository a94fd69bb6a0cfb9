#pragma once

#include "PluginProcessor.h"

// Sets a processor up the way a host does before it streams: a mono or stereo
// layout on both buses, the rate and block size, then prepareToPlay. For the
// tools and tests that drive the processor without a host.
void prepareForStreaming (QuorvelAudioProcessor& processor, int channels, double sampleRate, int blockSize);
