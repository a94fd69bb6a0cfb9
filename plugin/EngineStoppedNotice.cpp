#include "EngineStoppedNotice.h"

#include <utility>

EngineStoppedNotice::EngineStoppedNotice (std::function<void()> startAgain)
{
    message.setText ("The meter display stopped: its web engine ended. Measuring goes on.", juce::dontSendNotification);
    message.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (message);

    startAgainButton.onClick = std::move (startAgain);
    addAndMakeVisible (startAgainButton);
}

void EngineStoppedNotice::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::darkgrey);
}

void EngineStoppedNotice::resized()
{
    auto area = getLocalBounds().withSizeKeepingCentre (juce::jmin (getWidth() - 20, 420), 80);
    message.setBounds (area.removeFromTop (40));
    startAgainButton.setBounds (area.withSizeKeepingCentre (200, 30));
}
