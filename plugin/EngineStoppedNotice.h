#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Drawn by JUCE itself where the page was, once the page's engine has
// stopped: a native notice cannot die with the engine it reports on.
class EngineStoppedNotice final : public juce::Component
{
public:
    explicit EngineStoppedNotice (std::function<void()> startAgain);

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    juce::Label message;
    juce::TextButton startAgainButton { "Start the meter again" };
};
