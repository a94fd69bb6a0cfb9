#include "PluginProcessor.h"

#include "EditorScale.h"
#include "PluginEditor.h"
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
    startTake();
    publishLoudness();

    wasPlaying = false;
    for (auto& n : needle)
        n.rest();
    vuL.store (0.0f, std::memory_order_relaxed);
    vuR.store (0.0f, std::memory_order_relaxed);
    for (auto* reading : { &samplePeakL, &samplePeakR, &truePeakL, &truePeakR })
        reading->store (0.0f, std::memory_order_relaxed);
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

    if (transportJustStarted())
    {
        loudness.fullReset();
        startTake();
    }

    if (resetRequested.exchange (false))
    {
        loudness.requestedReset();
        startTake();
    }

    measureLoudnessAndPeaks (left, right, stereo, numSamples, buffer.hasBeenCleared());
    vuL.store (needle[0].reading(), std::memory_order_relaxed);
    vuR.store (needle[1].reading(), std::memory_order_relaxed);
    publishLoudness();
}

// The host block is cut where 100 ms loudness blocks end, so that each point of
// the history gets the true peak of its own span; the detectors carry their
// state across the cuts, so the readings are those of the uncut block.
void QuorvelAudioProcessor::measureLoudnessAndPeaks (const float* left, const float* right, bool stereo, int numSamples, bool silent) noexcept
{
    float trueLeft = 0.0f, trueRight = 0.0f, sampleLeft = 0.0f, sampleRight = 0.0f;

    for (int done = 0; done < numSamples;)
    {
        const int untilBlockEnd = loudness.samplesUntilBlockEnd();
        const int span = std::min (numSamples - done, untilBlockEnd);

        float spanLeft = 0.0f, spanRight = 0.0f;
        if (stereo)
        {
            // Needles and true peaks ride through the K-weighting filters' loop.
            const float* channels[] = { left + done, right + done };
            LoudnessMeter::StereoRiders riders { needle, invSampleRate, truePeakHistory };
            loudness.process (channels, 2, span, riders);
            spanLeft = riders.peaks[0].truePeak();
            spanRight = riders.peaks[1].truePeak();
            sampleLeft = std::max (sampleLeft, riders.peaks[0].samples);
            sampleRight = std::max (sampleRight, riders.peaks[1].samples);
        }
        else
        {
            const auto peaks = truepeak::measure (left + done, span, truePeakHistory[0].data());
            spanLeft = spanRight = peaks.truePeak();
            sampleLeft = sampleRight = std::max (sampleLeft, peaks.samples);
            const float* channels[] = { left + done };
            loudness.process (channels, 1, span);
        }
        trueLeft = std::max (trueLeft, spanLeft);
        trueRight = std::max (trueRight, spanRight);
        blockTruePeak = std::max ({ blockTruePeak, spanLeft, spanRight });
        done += span;

        if (span == untilBlockEnd)
        {
            loudnessHistory.push (loudness.momentary(), loudness.shortTerm(), loudness.integrated(), blockTruePeak);
            blockTruePeak = 0.0f;
        }
    }

    // A block the host marks as cleared is silence, whatever its buffer holds.
    samplePeakL.store (silent ? 0.0f : sampleLeft, std::memory_order_relaxed);
    samplePeakR.store (silent ? 0.0f : sampleRight, std::memory_order_relaxed);
    truePeakL.store (trueLeft, std::memory_order_relaxed);
    truePeakR.store (trueRight, std::memory_order_relaxed);
    loudness.takeTruePeak (std::max (trueLeft, trueRight));
}

// Every loudness reset drops the 100 ms block being collected, and with it the
// peak gathered for that block's point.
void QuorvelAudioProcessor::startTake() noexcept
{
    loudnessHistory.startTake();
    blockTruePeak = 0.0f;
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

namespace
{
const juce::Identifier pageViewAttribute { "view" };
const juce::Identifier windowScaleAttribute { "scale" };
} // namespace

// The face of the page rides as an attribute of the parameters' element: hosts
// never list it, and older versions, which copy the element into their tree,
// ignore it. The default face is not written, so its state reads as before.
// The window's scale rides the same way, written only when not the designed size.
void QuorvelAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (const auto xml = apvts.copyState().createXml())
    {
        if (const auto view = pageView.load(); view != PageView::dials)
            xml->setAttribute (pageViewAttribute, nameOf (view));
        if (const auto scale = windowScale.load(); scale != 1.0)
            xml->setAttribute (windowScaleAttribute, scale);
        copyXmlToBinary (*xml, destData);
    }
}

void QuorvelAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (apvts.state.getType().toString()))
        return;

    // An old state has no face; one this version does not know opens the default.
    pageView = pageViewCalled (xml->getStringAttribute (pageViewAttribute)).value_or (PageView::dials);
    xml->removeAttribute (pageViewAttribute);
    // An old state has no scale and opens at the designed size.
    windowScale = editorScale::inRange (xml->getDoubleAttribute (windowScaleAttribute, 1.0));
    xml->removeAttribute (windowScaleAttribute);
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
