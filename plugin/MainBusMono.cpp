#include "MainBus.h"

// An LV2's ports are fixed when it is built: mono tracks need a build that offers one.
juce::AudioChannelSet defaultMainBus() { return juce::AudioChannelSet::mono(); }
