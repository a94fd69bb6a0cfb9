#include "PluginEditor.h"

#include "MeterPayload.h"
#include "WebEngineLifetime.h"
#include "WebResources.h"

QuorvelAudioProcessorEditor::QuorvelAudioProcessorEditor (QuorvelAudioProcessor& p)
    : AudioProcessorEditor (p),
      processorRef (p),
      referenceRelay (std::make_unique<juce::WebSliderRelay> ("reference")),
      targetRelay (std::make_unique<juce::WebSliderRelay> ("target")),
      webView (std::make_unique<juce::WebBrowserComponent> (makeWebViewOptions())),
      referenceAttachment (std::make_unique<juce::WebSliderParameterAttachment> (
          *processorRef.apvts.getParameter ("reference"), *referenceRelay, nullptr)),
      targetAttachment (std::make_unique<juce::WebSliderParameterAttachment> (
          *processorRef.apvts.getParameter ("target"), *targetRelay, nullptr))
{
    keepWebEngineLoaded();
    addAndMakeVisible (*webView);
    webView->goToURL (juce::WebBrowserComponent::getResourceProviderRoot());
    setSize (560, 360);
    startTimer (16);
}

QuorvelAudioProcessorEditor::~QuorvelAudioProcessorEditor()
{
    stopTimer();
    targetAttachment.reset();
    referenceAttachment.reset();
    removeChildComponent (webView.get());
    retireWebView (std::move (webView), std::move (referenceRelay), std::move (targetRelay));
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
                                 if (editor != nullptr)
                                     editor->returnFocusToHost (arguments, std::move (completion));
                                 else
                                     completion (juce::var ("failed"));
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
    webView->setBounds (getLocalBounds());
}

void QuorvelAudioProcessorEditor::timerCallback()
{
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
    const auto width = getWidth();
    setSize (width, juce::jlimit (minimumHeight, maximumHeight, static_cast<int> (requestedHeight)));
}

void QuorvelAudioProcessorEditor::returnFocusToHost (const juce::Array<juce::var>&,
                                                     juce::WebBrowserComponent::NativeFunctionCompletion completion)
{
    // Focus must not move while the web view is still inside its own call. The
    // completion is shared so that it is still at hand if posting fails.
    auto pending = std::make_shared<juce::WebBrowserComponent::NativeFunctionCompletion> (std::move (completion));
    const auto posted = juce::MessageManager::callAsync (
        [editor = juce::Component::SafePointer<QuorvelAudioProcessorEditor> (this), pending]
        {
            // The completion points into the web view, which is deleted soon
            // after the editor, so a "skipped" reply could land in freed memory.
            if (editor == nullptr)
                return;

            editor->giveAwayKeyboardFocus();
            (*pending) (juce::var ("ok"));
        });

    if (! posted)
        (*pending) (juce::var ("failed"));
}
