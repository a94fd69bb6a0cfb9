#include "PluginProcessor.h"

#include "PluginEditor.h"
#include "meter/Levels.h"
#include "meter/SampleRates.h"
#include "meter/TruePeak.h"

#include <algorithm>
#include <cmath>

QuorvelAudioProcessor::QuorvelAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "Parameters", createParameterLayout())
{
}

QuorvelAudioProcessor::~QuorvelAudioProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout QuorvelAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "reference", 1 },
                                                             "Reference",
                                                             juce::NormalisableRange<float> (-24.0f, -6.0f, 0.1f, 1.0f),
                                                             -18.0f));

    layout.add (std::make_unique<juce::AudioParameterChoice> (
        juce::ParameterID { "target", 1 },
        "Target",
        juce::StringArray { "Off", "Streaming -14", "Apple Music -16", "EBU -23" },
        0,
        juce::AudioParameterChoiceAttributes().withAutomatable (false)));

    return layout;
}

const juce::String QuorvelAudioProcessor::getName() const { return "Halvorine"; }

void QuorvelAudioProcessor::prepareToPlay (double newSampleRate, int)
{
    // Hosts have been seen to pass 0 before they know their rate; an infinite or
    // absurd rate would freeze the needles or break the loudness block length.
    const double fs = sampleRates::usableOrFallback (newSampleRate);
    sampleRate = fs;
    invSampleRate = static_cast<float> (1.0 / fs);

    loudness.prepare (fs, getTotalNumInputChannels());
    publishLoudness();

    wasPlaying = false;
    for (auto& n : needle)
        n.rest();
    vuL.store (0.0f, std::memory_order_relaxed);
    vuR.store (0.0f, std::memory_order_relaxed);
    for (auto* reading : { &pkL, &pkR, &tpL, &tpR })
        reading->store (-100.0f, std::memory_order_relaxed);
    for (auto& h : truePeakHistory)
        h.fill (0.0f);
}

void QuorvelAudioProcessor::releaseResources() {}

void QuorvelAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();
    for (int ch = getTotalNumInputChannels(); ch < getTotalNumOutputChannels(); ++ch)
        buffer.clear (ch, 0, numSamples);

    const int numChannels = buffer.getNumChannels();
    if (numSamples <= 0 || numChannels <= 0)
        return;

    const bool stereo = numChannels >= 2;
    const float* left = buffer.getReadPointer (0);
    const float* right = stereo ? buffer.getReadPointer (1) : left;

    if (! stereo)
    {
        needle[0].run (left, numSamples, invSampleRate);
        needle[1] = needle[0];
    }

    const bool silent = buffer.hasBeenCleared();
    const float peakLeft = silent ? 0.0f : samplePeakOf (left, numSamples);
    const float peakRight = silent || ! stereo ? peakLeft : samplePeakOf (right, numSamples);
    pkL.store (linearToDbfs (peakLeft), std::memory_order_relaxed);
    pkR.store (linearToDbfs (peakRight), std::memory_order_relaxed);

    const float trueLeft = runTruePeak (left, numSamples, truePeakHistory[0].data());
    const float trueRight = stereo ? runTruePeak (right, numSamples, truePeakHistory[1].data()) : trueLeft;
    tpL.store (linearToDbfs (trueLeft), std::memory_order_relaxed);
    tpR.store (linearToDbfs (trueRight), std::memory_order_relaxed);

    if (transportJustStarted())
        loudness.fullReset();

    if (resetRequested.exchange (false))
        loudness.requestedReset();

    // In stereo the needles ride through the K-weighting filters' loop, which
    // costs little more than either alone.
    if (stereo)
        loudness.process (buffer.getArrayOfReadPointers(), numChannels, numSamples, needle[0], needle[1], invSampleRate);
    else
        loudness.process (buffer.getArrayOfReadPointers(), numChannels, numSamples);
    vuL.store (needle[0].reading(), std::memory_order_relaxed);
    vuR.store (needle[1].reading(), std::memory_order_relaxed);
    loudness.takeTruePeak (std::max (trueLeft, trueRight));
    publishLoudness();
}

bool QuorvelAudioProcessor::transportJustStarted() noexcept
{
    bool playing = false;
    if (auto* head = getPlayHead())
        if (const auto position = head->getPosition())
            playing = position->getIsPlaying();

    const bool started = playing && ! wasPlaying;
    wasPlaying = playing;
    return started;
}

void QuorvelAudioProcessor::publishLoudness() noexcept
{
    lufsST.store (loudness.shortTerm(), std::memory_order_relaxed);
    lufsI.store (loudness.integrated(), std::memory_order_relaxed);
    lra.store (loudness.range(), std::memory_order_relaxed);
    lufsM.store (loudness.momentary(), std::memory_order_relaxed);
    maxMomentary.store (loudness.maxMomentary(), std::memory_order_relaxed);
    maxShortTerm.store (loudness.maxShortTerm(), std::memory_order_relaxed);
    plr.store (loudness.peakToLoudnessRatio(), std::memory_order_relaxed);
}

double QuorvelAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool QuorvelAudioProcessor::acceptsMidi() const { return false; }
bool QuorvelAudioProcessor::producesMidi() const { return false; }
bool QuorvelAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* QuorvelAudioProcessor::createEditor() { return new QuorvelAudioProcessorEditor (*this); }
bool QuorvelAudioProcessor::hasEditor() const { return true; }

int QuorvelAudioProcessor::getNumPrograms() { return 1; }
int QuorvelAudioProcessor::getCurrentProgram() { return 0; }
void QuorvelAudioProcessor::setCurrentProgram (int) {}
// VST3 hosts list the single program by name; an unnamed one is reported as
// an error by validators and shows as a blank entry in program menus.
const juce::String QuorvelAudioProcessor::getProgramName (int) { return "Default"; }
void QuorvelAudioProcessor::changeProgramName (int, const juce::String&) {}

void QuorvelAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (const auto xml = apvts.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void QuorvelAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (apvts.state.getType().toString()))
        return;

    apvts.replaceState (juce::ValueTree::fromXml (*xml));
}

bool QuorvelAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();

    if (in != out)
        return false;

    return out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo();
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new QuorvelAudioProcessor();
}
