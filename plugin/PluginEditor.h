#pragma once

#include "EditorScale.h"
#include "HistoryPayload.h"
#include "MeterChanges.h"
#include "PageSaves.h"
#include "PageStartWatch.h"
#include "PluginProcessor.h"
#include "WebEngineProcess.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>
#include <optional>

// The plug-in window: a web view that fills it and shows the embedded page.
// Hosts and build tools construct editors they never show (to probe for one,
// to read its size), so the web view, with its engine and helper process, is
// only created once the window is really on screen.
// The window scales the designed page as a whole: the host's frame, the corner
// handle and the page's size choice all keep the aspect of what the page shows
// (the face, with the drawer when it is open). A host's own factor for a
// high-density desktop multiplies the user's scale; only the user's is saved.
class QuorvelAudioProcessorEditor : public juce::AudioProcessorEditor,
                                    public juce::Timer
{
public:
    explicit QuorvelAudioProcessorEditor (QuorvelAudioProcessor&);
    ~QuorvelAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    // JUCE's default transforms the editor, which the web view, a window of
    // its own, cannot follow; so the factor becomes part of the window's size
    // and the page scales to it. Any factor is brought into range.
    void setScaleFactor (float newScale) override;

    // What the page's "pageStarted" event does: the next ticks send the new
    // page the saved face, the present readings even if they have not changed,
    // and the take's history from its first point.
    void pageStarted();

    // What the page's "setView" event does: keeps the face the user chose with
    // the plug-in's state. Anything but the name of a face is ignored.
    void setViewFromPage (const juce::var& payload);

    // What the page's "resetLufs" and "setHeight" events and its
    // "returnFocusToHost" call do; the web view delivers them on the message thread.
    void requestLoudnessReset (const juce::var& payload);
    void setHeightFromPage (const juce::var& requestedHeight);
    // What the page's "setZoom" event does: sets the user's scale, brought into
    // range, over the host-scaled designed size; anything but a number is ignored.
    void setZoomFromPage (const juce::var& scale);
    void returnFocusToHost (const juce::Array<juce::var>& arguments,
                            juce::WebBrowserComponent::NativeFunctionCompletion completion);

    // About one tick per frame of a 60 Hz display, so the needles move at the
    // display's rate.
    static constexpr int tickIntervalMs = 16;

    // The page's height requests are in designed pixels, the window's are those times its scale.
    static constexpr int minimumHeight = 200;
    static constexpr int maximumHeight = 900;

    // The user's scale over the host-scaled designed size: what the state saves.
    double scale() const noexcept { return userScale; }

private:
    void createWebViewOnceShowing();
    void dropWebView();
    // The engine's helper process ended while the window was open: the page
    // cannot come back by itself, so the window says so and offers a new one.
    void showEngineStopped();
    void startWebViewAgain();
    void applySize (double newScale);
    void applyHostScale (double factor);
    juce::WebBrowserComponent::Options makeWebViewOptions();

    QuorvelAudioProcessor& processorRef;

    // These exist together while a page is shown, or not at all. The web
    // view's options hold the relays' listeners and the engine watch holds the
    // view's pipes, so both must outlive the view; the attachments talk to the
    // web view, so they go first.
    std::unique_ptr<WebEngineProcess> webEngine;
    std::unique_ptr<juce::WebSliderRelay> referenceRelay;
    std::unique_ptr<juce::WebSliderRelay> targetRelay;
    std::unique_ptr<juce::WebBrowserComponent> webView;
    std::unique_ptr<juce::WebSliderParameterAttachment> referenceAttachment;
    std::unique_ptr<juce::WebSliderParameterAttachment> targetAttachment;
    // Shown in place of the page once its engine has stopped.
    std::unique_ptr<juce::Component> engineStoppedNotice;
    // Answers the page's saves of the take and its choice of their folder.
    PageSaves pageSaves { processorRef };
    MeterChanges meterChanges;
    HistoryFeed historyFeed;
    PageStartWatch pageStartWatch { tickIntervalMs };
    int ticksSinceHistory = 0;
    int ticksSinceViewChecked = 0;
    // The face the page shows, as far as the editor knows, and the scale this
    // window last saved: a state the host restores while the window is open
    // changes the processor's, and the next tick brings the page and the window to it.
    std::optional<PageView> viewOnPage;
    // The main bus the page was last told of: named only when it changes.
    std::optional<juce::AudioChannelSet> busOnPage;
    double savedScale = 1.0;
    bool hostScaleOwed = false;
    int designedHeight = editorScale::faceHeight;
    double userScale = 1.0;
    double hostScale = 1.0;

    // Reports when the editor starts showing: its own visibility, any parent's,
    // or a window appearing around it. Declared last, so it is destroyed first
    // and never calls into an editor being torn down.
    struct ShowingWatcher final : juce::ComponentMovementWatcher
    {
        explicit ShowingWatcher (QuorvelAudioProcessorEditor& e)
            : ComponentMovementWatcher (&e),
              editor (e)
        {
        }
        using ComponentMovementWatcher::componentMovedOrResized;
        using ComponentMovementWatcher::componentVisibilityChanged;
        void componentMovedOrResized (bool, bool) override {}
        void componentPeerChanged() override { editor.createWebViewOnceShowing(); }
        void componentVisibilityChanged() override { editor.createWebViewOnceShowing(); }

        QuorvelAudioProcessorEditor& editor;
    };
    ShowingWatcher showingWatcher { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorvelAudioProcessorEditor)
};
