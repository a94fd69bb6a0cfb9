#include "PluginProcessor.h"

#include "ContractText.h"
#include "EditorScale.h"
#include "MainBus.h"
#include "PluginEditor.h"
#include "contract/Parameters.h"

QuorvelAudioProcessor::QuorvelAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", defaultMainBus(), true)
                          .withOutput ("Output", defaultMainBus(), true)),
      apvts (*this, nullptr, "Parameters", createParameterLayout())
{
}

QuorvelAudioProcessor::~QuorvelAudioProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout QuorvelAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    const auto& reference = contract::reference;
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { juceText (reference.id), 1 },
                                                             juceText (reference.name),
                                                             juce::NormalisableRange<float> (reference.min, reference.max, reference.step, 1.0f),
                                                             reference.defaultValue));

    juce::StringArray targetNames;
    for (const auto& choice : contract::target.choices)
        targetNames.add (contract::hostNameOf (choice));
    layout.add (std::make_unique<juce::AudioParameterChoice> (
        juce::ParameterID { juceText (contract::target.id), 1 },
        juceText (contract::target.name),
        targetNames,
        contract::target.defaultChoice,
        juce::AudioParameterChoiceAttributes().withAutomatable (false)));

    return layout;
}

const juce::String QuorvelAudioProcessor::getName() const { return "Halvorine"; }

void QuorvelAudioProcessor::prepareToPlay (double sampleRate, int)
{
    const auto layout = channelLayoutOf (getChannelLayoutOfBus (true, 0));
    engine.prepare (sampleRate, layout.value_or (ChannelLayout::forChannelCount (getTotalNumInputChannels())));
    published.publish (engine.readings());
}

void QuorvelAudioProcessor::releaseResources() {}

void QuorvelAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int numSamples = buffer.getNumSamples();
    for (int ch = getTotalNumInputChannels(); ch < getTotalNumOutputChannels(); ++ch)
        buffer.clear (ch, 0, numSamples);

    MeterBlock block { .channels = buffer.getArrayOfReadPointers(),
                       .numChannels = buffer.getNumChannels(),
                       .numSamples = numSamples,
                       .playing = transportPlaying(),
                       .silent = buffer.hasBeenCleared() };
    // A request waits for a block that measures something.
    block.resetRequested = ! block.empty() && resetRequested.exchange (false);

    engine.process (block);
    published.publish (engine.readings());
}

bool QuorvelAudioProcessor::transportPlaying() const noexcept
{
    if (auto* head = getPlayHead())
        if (const auto position = head->getPosition())
            return position->getIsPlaying();
    return false;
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
// The window's scale rides the same way, written only when not the designed
// size, and so does the folder saves go to, once one was chosen.
void QuorvelAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (const auto xml = apvts.copyState().createXml())
    {
        if (const auto view = pageView.load(); view != PageView::dials)
            xml->setAttribute (pageViewAttribute, nameOf (view));
        if (const auto scale = windowScale.load(); scale != 1.0)
            xml->setAttribute (windowScaleAttribute, scale);
        saveFolder.writeTo (*xml);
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
    // An old state has no folder: saves go to the default.
    saveFolder.readFrom (*xml);
    apvts.replaceState (juce::ValueTree::fromXml (*xml));
}

bool QuorvelAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();

    if (in != out)
        return false;

    return std::ranges::find (measuredMainBuses(), out) != measuredMainBuses().end();
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new QuorvelAudioProcessor();
}
