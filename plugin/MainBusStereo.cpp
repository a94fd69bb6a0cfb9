#include "MainBus.h"

juce::AudioChannelSet defaultMainBus() { return juce::AudioChannelSet::stereo(); }
