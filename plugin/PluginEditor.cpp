#include "PluginEditor.h"

#include "ContractText.h"
#include "EmbeddedWindows.h"
#include "EngineStoppedNotice.h"
#include "MainBus.h"
#include "MeterPayload.h"
#include "WebEngineLifetime.h"
#include "WebResources.h"
#include "contract/PageEvents.h"
#include "contract/Parameters.h"

#include <utility>

namespace
{
// The dials do not draw the history, so while they show, its points go to the
// page in batches twice a second, each event costing the web view its relay;
// switching to the history sends what is pending at the next tick.
constexpr int ticksPerHistoryBatchBehindDials = 500 / QuorvelAudioProcessorEditor::tickIntervalMs;
// Asking the X server about the web view's window is a round trip: twice a second is enough.
constexpr int ticksPerViewCheck = 500 / QuorvelAudioProcessorEditor::tickIntervalMs;
} // namespace

QuorvelAudioProcessorEditor::QuorvelAudioProcessorEditor (QuorvelAudioProcessor& p)
    : AudioProcessorEditor (p),
      processorRef (p)
{
    setResizable (true, true);
    savedScale = processorRef.windowScale.load();
    applySize (savedScale);
    startTimer (tickIntervalMs);
}

QuorvelAudioProcessorEditor::~QuorvelAudioProcessorEditor()
{
    stopTimer();
    dropWebView();
}

void QuorvelAudioProcessorEditor::dropWebView()
{
    if (webView == nullptr)
        return;

    targetAttachment.reset();
    referenceAttachment.reset();
    removeChildComponent (webView.get());
    retireWebView (std::make_unique<RetiredWebView> (std::move (webView), std::move (referenceRelay), std::move (targetRelay), std::move (webEngine)));
}

void QuorvelAudioProcessorEditor::createWebViewOnceShowing()
{
    if (webView != nullptr || engineStoppedNotice != nullptr || ! isShowing())
        return;

    referenceRelay = std::make_unique<juce::WebSliderRelay> (juceText (contract::reference.id));
    targetRelay = std::make_unique<juce::WebSliderRelay> (juceText (contract::target.id));
    webEngine = WebEngineProcess::startedBy ([this]
                                             {
                                                 webView = std::make_unique<juce::WebBrowserComponent> (makeWebViewOptions());
                                             });
    referenceAttachment = std::make_unique<juce::WebSliderParameterAttachment> (
        *processorRef.apvts.getParameter (juceText (contract::reference.id)), *referenceRelay, nullptr);
    targetAttachment = std::make_unique<juce::WebSliderParameterAttachment> (
        *processorRef.apvts.getParameter (juceText (contract::target.id)), *targetRelay, nullptr);

    keepWebEngineLoaded();
    addAndMakeVisible (*webView);
    webView->goToURL (juce::WebBrowserComponent::getResourceProviderRoot());
    pageStartWatch.loading();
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
        .withNativeFunction (juceText (contract::fromPage::returnFocusToHost),
                             [editor] (const juce::Array<juce::var>& arguments,
                                       juce::WebBrowserComponent::NativeFunctionCompletion completion)
                             {
                                 // A call from the retired web view gets no reply: it is hidden and about to go.
                                 if (editor != nullptr)
                                     editor->returnFocusToHost (arguments, std::move (completion));
                             })
        .withNativeFunction (juceText (contract::fromPage::saveTake),
                             [editor] (const juce::Array<juce::var>& arguments,
                                       juce::WebBrowserComponent::NativeFunctionCompletion completion)
                             {
                                 if (editor != nullptr)
                                     editor->pageSaves.save (arguments, std::move (completion));
                             })
        .withNativeFunction (juceText (contract::fromPage::chooseSaveFolder),
                             [editor] (const juce::Array<juce::var>& arguments,
                                       juce::WebBrowserComponent::NativeFunctionCompletion completion)
                             {
                                 if (editor != nullptr)
                                     editor->pageSaves.chooseFolder (arguments, std::move (completion));
                             })
        .withKeepPageLoadedWhenBrowserIsHidden()
        .withOptionsFrom (*referenceRelay)
        .withOptionsFrom (*targetRelay)
        .withEventListener (juceText (contract::fromPage::resetLoudness), [editor] (const juce::var& payload)
                            {
                                if (editor != nullptr)
                                    editor->requestLoudnessReset (payload);
                            })
        .withEventListener (juceText (contract::fromPage::setHeight), [editor] (const juce::var& height)
                            {
                                if (editor != nullptr)
                                    editor->setHeightFromPage (height);
                            })
        .withEventListener (juceText (contract::fromPage::setZoom), [editor] (const juce::var& requestedScale)
                            {
                                if (editor != nullptr)
                                    editor->setZoomFromPage (requestedScale);
                            })
        .withEventListener (juceText (contract::fromPage::pageStarted), [editor] (const juce::var&)
                            {
                                if (editor != nullptr)
                                    editor->pageStarted();
                            })
        .withEventListener (juceText (contract::fromPage::pageDrawn), [editor] (const juce::var&)
                            {
                                if (editor != nullptr)
                                    editor->pageStartWatch.pageDrawn();
                            })
        .withEventListener (juceText (contract::fromPage::setView), [editor] (const juce::var& payload)
                            {
                                if (editor != nullptr)
                                    editor->setViewFromPage (payload);
                            });
}

void QuorvelAudioProcessorEditor::paint (juce::Graphics&) {}

namespace
{
int scaled (int designed, double factor) { return juce::roundToInt (designed * factor); }
} // namespace

void QuorvelAudioProcessorEditor::resized()
{
    if (webView != nullptr)
        webView->setBounds (getLocalBounds());
    if (engineStoppedNotice != nullptr)
        engineStoppedNotice->setBounds (getLocalBounds());

    // A width the window's own scale does not give came from the host's frame
    // or the corner handle; an unchanged one keeps the scale exactly as chosen.
    if (getWidth() != scaled (editorScale::designedWidth, userScale * hostScale))
        userScale = editorScale::inRange (getWidth() / (editorScale::designedWidth * hostScale));
    // A host may restore a state on another thread at any moment: only the
    // scale this window saved is replaced, so a restored one survives until
    // the next tick applies it.
    if (auto expected = savedScale; processorRef.windowScale.compare_exchange_strong (expected, userScale))
        savedScale = userScale;
}

// The limits and the aspect follow the designed height, which the drawer
// changes, so a drag of the frame or the corner keeps what the page shows
// whole. They are the user's range over the host-scaled designed size.
void QuorvelAudioProcessorEditor::applySize (double newScale)
{
    using namespace editorScale;
    userScale = inRange (newScale);

    auto& limits = *getConstrainer();
    limits.setFixedAspectRatio (designedWidth / static_cast<double> (designedHeight));
    limits.setSizeLimits (scaled (designedWidth, minimum * hostScale), scaled (designedHeight, minimum * hostScale), scaled (designedWidth, maximum * hostScale), scaled (designedHeight, maximum * hostScale));
    setSize (scaled (designedWidth, userScale * hostScale), scaled (designedHeight, userScale * hostScale));
}

// JUCE's VST3 wrapper puts the editor back at its former bounds right after
// this call, and may call it on another thread under the message manager's
// lock; so the factor takes effect on the message thread once the wrapper is
// done, and the host's frame then follows the new size as it does any other.
void QuorvelAudioProcessorEditor::setScaleFactor (float newScale)
{
    juce::MessageManager::callAsync (
        [editor = juce::Component::SafePointer<QuorvelAudioProcessorEditor> (this),
         factor = editorScale::hostFactorInRange (static_cast<double> (newScale))]
        {
            if (editor != nullptr)
                editor->applyHostScale (factor);
        });
}

void QuorvelAudioProcessorEditor::applyHostScale (double factor)
{
    if (factor == std::exchange (hostScale, factor))
        return;

    hostScaleOwed = true;
    applySize (userScale);
}

void QuorvelAudioProcessorEditor::timerCallback()
{
    if (const auto restored = processorRef.windowScale.load(); restored != savedScale)
    {
        savedScale = restored;
        applySize (restored);
    }

    // The watcher reports the usual ways of starting to show; the tick also
    // catches a window that a host or window manager shows in a way no
    // component callback reports, so the page never stays missing.
    if (webView == nullptr)
    {
        createWebViewOnceShowing();
        return;
    }

    if (webEngine != nullptr && webEngine->hasStopped())
    {
        showEngineStopped();
        return;
    }

    // A hidden web view drops events, so the page keeps what it had: only what
    // goes out counts as sent.
    if (! webView->isVisible())
        return;

    // A minimised window draws nothing, and its page rightly shows no frame.
    const auto* peer = getPeer();
    const bool onScreen = isShowing() && peer != nullptr && ! peer->isMinimised();
    if (onScreen && ++ticksSinceViewChecked >= ticksPerViewCheck)
    {
        ticksSinceViewChecked = 0;
        if (! embeddedWindowsViewable (*this))
            pageStartWatch.viewNotShown();
    }
    switch (onScreen ? pageStartWatch.remedy() : PageRemedy::none)
    {
        case PageRemedy::none:
            break;
        case PageRemedy::reload:
            webView->goToURL (juce::WebBrowserComponent::getResourceProviderRoot());
            break;
        case PageRemedy::newView:
            dropWebView();
            createWebViewOnceShowing();
            return;
    }

    static const juce::Identifier viewEvent { juceText (contract::toPage::view) }, hostScaleEvent { juceText (contract::toPage::hostScale) },
        meterEvent { juceText (contract::toPage::meter) }, historyEvent { juceText (contract::toPage::history) },
        layoutEvent { juceText (contract::toPage::layout) };
    if (const auto view = processorRef.pageView.load(); view != viewOnPage)
    {
        viewOnPage = view;
        webView->emitEventIfBrowserIsVisible (viewEvent, juce::JSON::toString (nameOf (view)));
    }

    // The host may change the buses while the window is open.
    if (const auto bus = processorRef.getChannelLayoutOfBus (true, 0); bus != busOnPage)
    {
        busOnPage = bus;
        webView->emitEventIfBrowserIsVisible (layoutEvent, juce::JSON::toString (layoutNameOf (bus)));
    }

    // The page sizes itself to the window; the host's factor tells it which
    // part of that size is the user's, for the size choice and its corner grip.
    if (std::exchange (hostScaleOwed, false))
        webView->emitEventIfBrowserIsVisible (hostScaleEvent, hostScale);

    if (const auto payload = makeMeterPayload (readMeterSnapshot (processorRef)); meterChanges.take (payload))
        webView->emitEventIfBrowserIsVisible (meterEvent, payload);

    const auto historyShown = processorRef.pageView.load() == PageView::history;
    if (historyShown || historyFeed.behind() || ++ticksSinceHistory >= ticksPerHistoryBatchBehindDials)
    {
        ticksSinceHistory = 0;
        if (const auto payload = historyFeed.next (processorRef.history()))
            webView->emitEventIfBrowserIsVisible (historyEvent, *payload);
    }
}

void QuorvelAudioProcessorEditor::showEngineStopped()
{
    dropWebView();
    // The notice goes once the new view starts, so not inside its own button's click.
    engineStoppedNotice = std::make_unique<EngineStoppedNotice> (
        [editor = juce::Component::SafePointer<QuorvelAudioProcessorEditor> (this)]
        {
            juce::MessageManager::callAsync ([editor]
                                             {
                                                 if (editor != nullptr)
                                                     editor->startWebViewAgain();
                                             });
        });
    addAndMakeVisible (*engineStoppedNotice);
    resized();
}

void QuorvelAudioProcessorEditor::startWebViewAgain()
{
    engineStoppedNotice.reset();
    createWebViewOnceShowing();
}

void QuorvelAudioProcessorEditor::pageStarted()
{
    viewOnPage.reset();
    busOnPage.reset();
    hostScaleOwed = true;
    meterChanges.pageStarted();
    historyFeed.pageStarted();
}

// The page may send the bare name or, as the editor sends its own, the JSON
// text of it.
void QuorvelAudioProcessorEditor::setViewFromPage (const juce::var& payload)
{
    if (! payload.isString())
        return;

    const auto text = payload.toString();
    const auto name = text.startsWithChar ('"') ? juce::JSON::fromString (text).toString() : text;
    if (const auto view = pageViewCalled (name))
    {
        processorRef.pageView = *view;
        viewOnPage = view;
    }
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
    designedHeight = static_cast<int> (clamped);
    applySize (scale());
}

void QuorvelAudioProcessorEditor::setZoomFromPage (const juce::var& requestedScale)
{
    if (requestedScale.isInt() || requestedScale.isInt64() || requestedScale.isDouble())
        applySize (static_cast<double> (requestedScale));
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
