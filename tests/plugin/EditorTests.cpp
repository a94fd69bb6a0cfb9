#include "PluginEditor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <thread>

namespace
{
// An editor as a host opens it: constructed, then shown in a window of its own.
class Editor : public testing::Test
{
protected:
    Editor()
    {
        processor.prepareToPlay (48000.0, 4800);
        editor->addToDesktop (0);
        editor->setVisible (true);
    }

    // Lets posted callbacks, timers and the web view's messages run.
    static void pump (int milliseconds = 50)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    void processTone (int blocks, float amplitude = 0.5f)
    {
        juce::AudioBuffer<float> buffer (2, 4800);
        juce::MidiBuffer midi;
        for (int b = 0; b < blocks; ++b)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (ch, i, amplitude * std::sin (2.0f * std::numbers::pi_v<float> * 997.0f * static_cast<float> (i) / 48000.0f));
            processor.processBlock (buffer, midi);
        }
    }

    QuorvelAudioProcessor processor;
    std::unique_ptr<QuorvelAudioProcessorEditor> editor = std::make_unique<QuorvelAudioProcessorEditor> (processor);
};

juce::var objectPayload() { return juce::var (new juce::DynamicObject()); }
} // namespace

TEST_F (Editor, OpensAt560By360WithTheWebViewCoveringIt)
{
    EXPECT_EQ (editor->getWidth(), 560);
    EXPECT_EQ (editor->getHeight(), 360);
    // The web view, then the corner handle, which stays on top of it.
    ASSERT_EQ (editor->getNumChildComponents(), 2);
    auto* webView = dynamic_cast<juce::WebBrowserComponent*> (editor->getChildComponent (0));
    ASSERT_NE (webView, nullptr);
    EXPECT_NE (dynamic_cast<juce::ResizableCornerComponent*> (editor->getChildComponent (1)), nullptr);
    EXPECT_EQ (webView->getBounds(), editor->getLocalBounds());
    EXPECT_TRUE (webView->isVisible());
    EXPECT_TRUE (editor->isTimerRunning());
    // about one tick for each frame of a 60 Hz display
    EXPECT_EQ (editor->getTimerInterval(), 16);
}

TEST_F (Editor, SetHeightClampsAndTruncatesAndKeepsTheWidth)
{
    const struct
    {
        juce::var request;
        int height;
    } cases[] = {
        { 560, 560 },
        { 360, 360 },
        { 100, 200 },
        { 5000, 900 },
        { 359.9, 359 },
        { -359.9, 200 },
        { 200, 200 },
        { 900, 900 },
        { objectPayload(), 200 },
        { juce::var(), 200 },
        { "abc", 200 },
        // Beyond int's range, where a plain conversion differs between CPUs.
        { 1e10, 900 },
        { -1e10, 200 },
        { 3e9, 900 },
        { juce::int64 { 1 } << 40, 900 },
        { "1e10", 900 },
        { std::numeric_limits<double>::infinity(), 900 },
        { -std::numeric_limits<double>::infinity(), 200 },
        { std::numeric_limits<double>::quiet_NaN(), 200 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::JSON::toString (c.request, true).toStdString());
        editor->setHeightFromPage (c.request);
        EXPECT_EQ (editor->getHeight(), c.height);
        EXPECT_EQ (editor->getWidth(), 560);
        EXPECT_EQ (editor->getChildComponent (0)->getBounds(), editor->getLocalBounds());
    }
}

TEST_F (Editor, ResetLufsWithAnyPayloadRequestsAReset)
{
    for (const auto& payload : { objectPayload(), juce::var (3), juce::var(), juce::var ("x") })
    {
        processor.resetRequested = false;
        editor->requestLoudnessReset (payload);
        EXPECT_TRUE (processor.resetRequested.load());
    }
}

TEST_F (Editor, SeveralResetEventsBeforeABlockGiveOneReset)
{
    processTone (20);
    ASSERT_GT (readMeterSnapshot (processor)[readingIndex ("lufsI")], -70.0f);

    for (int i = 0; i < 3; ++i)
        editor->requestLoudnessReset (objectPayload());

    processTone (1);
    EXPECT_FALSE (processor.resetRequested.load());

    processTone (10);
    const auto measured = readMeterSnapshot (processor)[readingIndex ("lufsI")];
    ASSERT_GT (measured, -70.0f);

    processTone (3);
    EXPECT_GT (readMeterSnapshot (processor)[readingIndex ("lufsI")], -70.0f);
}

TEST_F (Editor, ReturnFocusToHostRepliesOkAfterGivingAwayFocus)
{
    pump (200);

    for (const auto& arguments : { juce::Array<juce::var> {}, juce::Array<juce::var> { 1, "extra", juce::var() } })
    {
        editor->setWantsKeyboardFocus (true);
        editor->grabKeyboardFocus();
        pump();

        std::optional<juce::var> reply;
        editor->returnFocusToHost (arguments, [&reply] (juce::var r)
                                   {
                                       reply = std::move (r);
                                   });
        EXPECT_FALSE (reply.has_value()) << "focus must move only after the web view's call has returned";

        for (int i = 0; i < 40 && ! reply.has_value(); ++i)
            pump();

        ASSERT_TRUE (reply.has_value());
        EXPECT_EQ (reply->toString(), "ok");
        EXPECT_FALSE (editor->hasKeyboardFocus (true));
    }
}

TEST_F (Editor, ReturnFocusToHostNeverRepliesIntoAClosedEditor)
{
    bool replied = false;
    editor->returnFocusToHost ({}, [&replied] (juce::var)
                               {
                                   replied = true;
                               });
    editor.reset();
    pump (200);
    EXPECT_FALSE (replied);
}

TEST_F (Editor, ReturnFocusToHostSendsNoReplyWhileTheApplicationShutsDown)
{
    juce::MessageManager::getInstance()->stopDispatchLoop();

    bool replied = false;
    editor->returnFocusToHost ({}, [&replied] (juce::var)
                               {
                                   replied = true;
                               });
    EXPECT_FALSE (replied);
}

// The web view leaves the editor with the timer already stopped, and is
// deleted a few message-queue rounds later: JUCE may still have calls queued
// that point at it.
TEST_F (Editor, TimerIsStoppedBeforeTheWebViewLeavesAndTheViewIsDeletedSoonAfter)
{
    struct WebViewWatcher : juce::ComponentListener
    {
        explicit WebViewWatcher (const juce::Timer& t)
            : timer (&t)
        {
        }
        void componentParentHierarchyChanged (juce::Component&) override
        {
            if (timer != nullptr)
                timerRunningWhenWebViewLeft = timer->isTimerRunning();
            timer = nullptr;
        }
        void componentBeingDeleted (juce::Component&) override { deleted = true; }

        const juce::Timer* timer;
        std::optional<bool> timerRunningWhenWebViewLeft;
        bool deleted = false;
    };

    pump (100);
    WebViewWatcher watcher { *editor };
    editor->getChildComponent (0)->addComponentListener (&watcher);
    ASSERT_TRUE (editor->isTimerRunning());

    editor.reset();
    ASSERT_TRUE (watcher.timerRunningWhenWebViewLeft.has_value());
    EXPECT_FALSE (*watcher.timerRunningWhenWebViewLeft);
    EXPECT_FALSE (watcher.deleted);

    pump (200);
    EXPECT_TRUE (watcher.deleted);
}

// Hosts and the LV2 build's manifest writer construct editors they never show;
// those must not start a web engine, and showing one later must still work.
TEST (UnshownEditor, HasNoWebViewUntilItsWindowIsShown)
{
    QuorvelAudioProcessor processor;
    const auto webViewsIn = [] (const juce::Component& editor)
    {
        int count = 0;
        for (const auto* child : editor.getChildren())
            count += dynamic_cast<const juce::WebBrowserComponent*> (child) != nullptr ? 1 : 0;
        return count;
    };

    {
        QuorvelAudioProcessorEditor neverShown { processor };
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        EXPECT_EQ (webViewsIn (neverShown), 0);
        EXPECT_EQ (neverShown.getWidth(), 560);
        EXPECT_EQ (neverShown.getHeight(), 360);
        neverShown.setHeightFromPage (560);
        EXPECT_EQ (neverShown.getHeight(), 560);
    }

    // A window shown in two steps, as a host's wrapper does: the editor is a
    // visible child before its parent window appears.
    juce::Component window;
    QuorvelAudioProcessorEditor editor { processor };
    window.setSize (editor.getWidth(), editor.getHeight());
    window.addAndMakeVisible (editor);
    window.addToDesktop (0);
    EXPECT_EQ (webViewsIn (editor), 0);

    window.setVisible (true);
    ASSERT_EQ (webViewsIn (editor), 1);
    EXPECT_EQ (editor.getChildComponent (0)->getBounds(), editor.getLocalBounds());

    window.setVisible (false);
    window.setVisible (true);
    EXPECT_EQ (webViewsIn (editor), 1);
    window.removeChildComponent (&editor);

    // Inside a part of a window that appears later, as in a tabbed host.
    juce::Component tab;
    QuorvelAudioProcessorEditor inTab { processor };
    tab.setBounds (window.getLocalBounds());
    tab.addAndMakeVisible (inTab);
    window.addChildComponent (tab);
    EXPECT_EQ (webViewsIn (inTab), 0);

    tab.setVisible (true);
    EXPECT_EQ (webViewsIn (inTab), 1);
    window.removeChildComponent (&tab);
    tab.removeChildComponent (&inTab);
}

// The page sends a face's name, bare or as JSON text; anything else leaves
// the saved face as it was.
TEST_F (Editor, SetViewIsSavedWithTheState)
{
    const struct
    {
        juce::var payload;
        PageView saved;
    } cases[] = {
        { "history", PageView::history },
        { "graph", PageView::history },
        { 1, PageView::history },
        { objectPayload(), PageView::history },
        { "\"dials\"", PageView::dials },
        { juce::var(), PageView::dials },
        { "\"history\"", PageView::history },
        { "HISTORY", PageView::history },
        { "dials", PageView::dials },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::JSON::toString (c.payload, true).toStdString());
        editor->setViewFromPage (c.payload);
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        QuorvelAudioProcessor restored;
        restored.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
        EXPECT_EQ (restored.pageView.load(), c.saved);
    }
}

// A host's preset browser or its undo restores a state while the window is
// open, on the message thread or, in some hosts, on another: the window takes
// the restored scale, and the next resize starts from it instead of saving
// the window's old one over it.
TEST_F (Editor, AStateRestoredWhileTheWindowIsOpenBringsItsScale)
{
    QuorvelAudioProcessor saved;
    saved.windowScale = 2.0;
    juce::MemoryBlock state;
    saved.getStateInformation (state);
    const auto restore = [&]
    {
        processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    };

    for (const bool onAnotherThread : { false, true })
    {
        SCOPED_TRACE (onAnotherThread ? "restored on another thread" : "restored on the message thread");
        editor->setHeightFromPage (360);
        editor->setZoomFromPage (1.5);
        ASSERT_EQ (processor.windowScale.load(), 1.5);

        if (onAnotherThread)
            std::thread (restore).join();
        else
            restore();
        pump (100);
        EXPECT_EQ (editor->getWidth(), 1120);
        EXPECT_EQ (editor->getHeight(), 720);

        editor->setHeightFromPage (560);
        EXPECT_EQ (editor->getWidth(), 1120);
        EXPECT_EQ (editor->getHeight(), 1120);
        EXPECT_EQ (processor.windowScale.load(), 2.0);
    }
}

// What a drag of the host's frame or of the corner asks for goes through the
// editor's constrainer: the face keeps its aspect within 75 % to 250 %.
TEST_F (Editor, ResizingKeepsTheAspectWithinItsLimitsAndIsSaved)
{
    const struct
    {
        int width, height;
        int expectedWidth, expectedHeight;
    } cases[] = {
        { 840, 540, 840, 540 },
        { 1120, 400, 1120, 720 },
        { 700, 900, 1400, 900 },
        { 100, 100, 420, 270 },
        { 5000, 5000, 1400, 900 },
        { 560, 360, 560, 360 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.width << " x " << c.height);
        editor->setBoundsConstrained ({ 0, 0, c.width, c.height });
        EXPECT_EQ (editor->getWidth(), c.expectedWidth);
        EXPECT_EQ (editor->getHeight(), c.expectedHeight);
        EXPECT_EQ (editor->getChildComponent (0)->getBounds(), editor->getLocalBounds());

        juce::MemoryBlock state;
        processor.getStateInformation (state);
        QuorvelAudioProcessor restored;
        restored.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
        const QuorvelAudioProcessorEditor reopened { restored };
        EXPECT_EQ (reopened.getWidth(), c.expectedWidth);
        EXPECT_EQ (reopened.getHeight(), c.expectedHeight);
    }
}

TEST_F (Editor, ZoomFromThePageIsBroughtIntoRangeAndHeightRequestsScaleWithIt)
{
    const struct
    {
        juce::var zoom;
        int width, height;
    } cases[] = {
        { 1.5, 840, 540 },
        { 2, 1120, 720 },
        { 0.75, 420, 270 },
        { 1.25, 700, 450 },
        { 0.1, 420, 270 },
        { 40, 1400, 900 },
        // Not a number: the window stays as it is.
        { "2", 1400, 900 },
        { objectPayload(), 1400, 900 },
        { juce::var(), 1400, 900 },
        // A number but not a size: the designed size.
        { std::numeric_limits<double>::quiet_NaN(), 560, 360 },
        { -2, 560, 360 },
        { 1, 560, 360 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::JSON::toString (c.zoom, true).toStdString());
        editor->setZoomFromPage (c.zoom);
        EXPECT_EQ (editor->getWidth(), c.width);
        EXPECT_EQ (editor->getHeight(), c.height);
    }

    // The drawer's height request means designed pixels at every scale, and the
    // frame then keeps the aspect of the face with the drawer.
    editor->setZoomFromPage (1.5);
    editor->setHeightFromPage (560);
    EXPECT_EQ (editor->getWidth(), 840);
    EXPECT_EQ (editor->getHeight(), 840);
    editor->setBoundsConstrained ({ 0, 0, 1120, 600 });
    EXPECT_EQ (editor->getWidth(), 1120);
    EXPECT_EQ (editor->getHeight(), 1120);
    editor->setHeightFromPage (5000);
    EXPECT_EQ (editor->getHeight(), 1800);
    editor->setHeightFromPage (360);
    EXPECT_EQ (editor->getWidth(), 1120);
    EXPECT_EQ (editor->getHeight(), 720);
}

// A host on a high-density desktop multiplies the window by its own factor,
// brought into range; the user's scale applies on top of it, and it alone is
// saved and counted in the frame's limits.
TEST_F (Editor, HostFactorMultipliesTheUsersScaleWhichAloneIsSaved)
{
    editor->setZoomFromPage (1.25);
    const struct
    {
        float factor;
        int width, height;
    } cases[] = {
        { 1.5f, 1050, 675 },
        { 2.0f, 1400, 900 },
        { 1.0f, 700, 450 },
        { 0.0f, 700, 450 },
        { -1.5f, 700, 450 },
        { std::numeric_limits<float>::quiet_NaN(), 700, 450 },
        { std::numeric_limits<float>::infinity(), 700, 450 },
        { 1.0e9f, 2800, 1800 },
        { 0.01f, 350, 225 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "host factor " << c.factor);
        editor->setScaleFactor (c.factor);
        pump();
        EXPECT_EQ (editor->getWidth(), c.width);
        EXPECT_EQ (editor->getHeight(), c.height);
        EXPECT_EQ (editor->getChildComponent (0)->getBounds(), editor->getLocalBounds());
        EXPECT_TRUE (editor->getTransform().isIdentity());
        EXPECT_EQ (processor.windowScale.load(), 1.25);
    }

    // At a factor of 2 the frame's range is 75 % to 250 % of twice the
    // designed size, the size choice and the drawer's height mean what they
    // mean at 1, and what a drag gives is saved as the user's scale.
    editor->setScaleFactor (2.0f);
    pump();
    const struct
    {
        int width, height;
        int expectedWidth, expectedHeight;
        double saved;
    } drags[] = {
        { 100, 100, 840, 540, 0.75 },
        { 5000, 5000, 2800, 1800, 2.5 },
        { 1680, 1080, 1680, 1080, 1.5 },
    };
    for (const auto& d : drags)
    {
        SCOPED_TRACE (testing::Message() << d.width << " x " << d.height);
        editor->setBoundsConstrained ({ 0, 0, d.width, d.height });
        EXPECT_EQ (editor->getWidth(), d.expectedWidth);
        EXPECT_EQ (editor->getHeight(), d.expectedHeight);
        EXPECT_EQ (processor.windowScale.load(), d.saved);
    }

    // A new window opens at the user's scale alone, until its host gives a factor.
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    QuorvelAudioProcessor restored;
    restored.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    const QuorvelAudioProcessorEditor reopened { restored };
    EXPECT_EQ (reopened.getWidth(), 840);
    EXPECT_EQ (reopened.getHeight(), 540);

    editor->setZoomFromPage (1);
    EXPECT_EQ (editor->getWidth(), 1120);
    editor->setHeightFromPage (560);
    EXPECT_EQ (editor->getHeight(), 1120);
    EXPECT_EQ (processor.windowScale.load(), 1.0);
}
