#pragma once

#include "meter/ChannelLayout.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <optional>

// The main bus a build of the plug-in offers before the host asks for another;
// each build links the one definition that fits its formats.
juce::AudioChannelSet defaultMainBus();

// The main buses the plug-in measures, in and out alike: what mixes are made
// on, from mono to the surround layouts of broadcast and film.
const std::array<juce::AudioChannelSet, 6>& measuredMainBuses();

// The engine's layout of a bus's channels, in the bus's own channel order;
// nothing for a bus the engine cannot measure.
std::optional<ChannelLayout> channelLayoutOf (const juce::AudioChannelSet&);

// What the page calls the bus: the engine's name of its layout ("5.1").
juce::String layoutNameOf (const juce::AudioChannelSet&);
