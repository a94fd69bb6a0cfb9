#pragma once

#include "MeterChanges.h"
#include "PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>

// The plug-in window: a web view that fills it and shows the embedded page.
// The host constructs it at least once just to probe for an editor, so
// construction and destruction stay cheap.
class QuorvelAudioProcessorEditor : public juce::AudioProcessorEditor,
                                    public juce::Timer
{
public:
    explicit QuorvelAudioProcessorEditor (QuorvelAudioProcessor&);
    ~QuorvelAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    // What the page's "pageStarted" event does: the next tick sends the
    // present readings to the new page even if they have not changed.
    void pageStarted();

    // What the page's "resetLufs" and "setHeight" events and its
    // "returnFocusToHost" call do; the web view delivers them on the message thread.
    void requestLoudnessReset (const juce::var& payload);
    void setHeightFromPage (const juce::var& requestedHeight);
    void returnFocusToHost (const juce::Array<juce::var>& arguments,
                            juce::WebBrowserComponent::NativeFunctionCompletion completion);

    static constexpr int minimumHeight = 200;
    static constexpr int maximumHeight = 900;

private:
    juce::WebBrowserComponent::Options makeWebViewOptions();

    QuorvelAudioProcessor& processorRef;

    // The web view's options hold the relays' listeners, so the relays must
    // outlive it; the attachments talk to the web view, so they go first.
    std::unique_ptr<juce::WebSliderRelay> referenceRelay;
    std::unique_ptr<juce::WebSliderRelay> targetRelay;
    std::unique_ptr<juce::WebBrowserComponent> webView;
    std::unique_ptr<juce::WebSliderParameterAttachment> referenceAttachment;
    std::unique_ptr<juce::WebSliderParameterAttachment> targetAttachment;
    MeterChanges meterChanges;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvelAudioProcessorEditor)
};
