#include "PluginEditor.h"

#include "MeterPayload.h"
#include "WebEngineLifetime.h"
#include "WebResources.h"

QuorvelAudioProcessorEditor::QuorvelAudioProcessorEditor (QuorvelAudioProcessor& p)
    : AudioProcessorEditor (p),
      processorRef (p)
{
    setSize (560, 360);
    startTimer (16);
}

QuorvelAudioProcessorEditor::~QuorvelAudioProcessorEditor()
{
    stopTimer();
    if (webView == nullptr)
        return;

    targetAttachment.reset();
    referenceAttachment.reset();
    removeChildComponent (webView.get());
    retireWebView (std::move (webView), std::move (referenceRelay), std::move (targetRelay));
}

void QuorvelAudioProcessorEditor::createWebViewOnceShowing()
{
    if (webView != nullptr || ! isShowing())
        return;

    referenceRelay = std::make_unique<juce::WebSliderRelay> ("reference");
    targetRelay = std::make_unique<juce::WebSliderRelay> ("target");
    webView = std::make_unique<juce::WebBrowserComponent> (makeWebViewOptions());
    referenceAttachment = std::make_unique<juce::WebSliderParameterAttachment> (
        *processorRef.apvts.getParameter ("reference"), *referenceRelay, nullptr);
    targetAttachment = std::make_unique<juce::WebSliderParameterAttachment> (
        *processorRef.apvts.getParameter ("target"), *targetRelay, nullptr);

    keepWebEngineLoaded();
    addAndMakeVisible (*webView);
    webView->goToURL (juce::WebBrowserComponent::getResourceProviderRoot());
    resized();
}

juce::WebBrowserComponent::Options QuorvelAudioProcessorEditor::makeWebViewOptions()
{
    // The web view outlives the editor for a moment (retireWebView), so what
    // the page sends in that moment must not reach a deleted editor.
    const juce::Component::SafePointer<QuorvelAudioProcessorEditor> editor { this };
    return juce::WebBrowserComponent::Options {}
        .withBackend (juce::WebBrowserComponent::Options::Backend::defaultBackend)
        .withNativeIntegrationEnabled()
        .withResourceProvider (getResource)
        .withNativeFunction ("returnFocusToHost",
                             [editor] (const juce::Array<juce::var>& arguments,
                                       juce::WebBrowserComponent::NativeFunctionCompletion completion)
                             {
                                 // A call from the retired web view gets no reply: it is hidden and about to go.
                                 if (editor != nullptr)
                                     editor->returnFocusToHost (arguments, std::move (completion));
                             })
        .withKeepPageLoadedWhenBrowserIsHidden()
        .withOptionsFrom (*referenceRelay)
        .withOptionsFrom (*targetRelay)
        .withEventListener ("resetLufs", [editor] (const juce::var& payload)
                            {
                                if (editor != nullptr)
                                    editor->requestLoudnessReset (payload);
                            })
        .withEventListener ("setHeight", [editor] (const juce::var& height)
                            {
                                if (editor != nullptr)
                                    editor->setHeightFromPage (height);
                            })
        .withEventListener ("pageStarted", [editor] (const juce::var&)
                            {
                                if (editor != nullptr)
                                    editor->pageStarted();
                            });
}

void QuorvelAudioProcessorEditor::paint (juce::Graphics&) {}

void QuorvelAudioProcessorEditor::resized()
{
    if (webView != nullptr)
        webView->setBounds (getLocalBounds());
}

void QuorvelAudioProcessorEditor::timerCallback()
{
    if (webView == nullptr)
        return;

    static const juce::Identifier meterEvent { "meter" };
    const auto payload = makeMeterPayload (readMeterSnapshot (processorRef));
    // A hidden web view drops the event, so the page keeps what it had: only a
    // payload that goes out counts as sent.
    if (webView->isVisible() && meterChanges.take (payload))
        webView->emitEventIfBrowserIsVisible (meterEvent, payload);
}

void QuorvelAudioProcessorEditor::pageStarted()
{
    meterChanges.pageStarted();
}

void QuorvelAudioProcessorEditor::requestLoudnessReset (const juce::var&)
{
    processorRef.resetRequested.store (true);
}

void QuorvelAudioProcessorEditor::setHeightFromPage (const juce::var& requestedHeight)
{
    // Clamped while still a double: converting a value beyond int's range is
    // undefined. NaN (and anything that is not a number) gives the minimum.
    const auto requested = static_cast<double> (requestedHeight);
    const auto clamped = requested > minimumHeight ? std::min (requested, static_cast<double> (maximumHeight))
                                                   : static_cast<double> (minimumHeight);
    setSize (getWidth(), static_cast<int> (clamped));
}

void QuorvelAudioProcessorEditor::returnFocusToHost (const juce::Array<juce::var>&,
                                                     juce::WebBrowserComponent::NativeFunctionCompletion completion)
{
    // Focus must not move while the web view is still inside its own call.
    // Posting fails only while the application shuts down, taking the editor
    // and its web view with it: then, as when the editor is gone by the time
    // the call runs, no reply is sent into a web view that is going away.
    juce::MessageManager::callAsync (
        [editor = juce::Component::SafePointer<QuorvelAudioProcessorEditor> (this), completion = std::move (completion)]
        {
            // The completion points into the web view, which is deleted soon
            // after the editor, so a "skipped" reply could land in freed memory.
            if (editor == nullptr)
                return;

            editor->giveAwayKeyboardFocus();
            completion (juce::var ("ok"));
        });
}
