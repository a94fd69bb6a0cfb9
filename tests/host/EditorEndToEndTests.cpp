#include "EditorEndToEndScreen.h"
#include "HostedPluginTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <optional>
#include <unistd.h>

namespace
{
using namespace halvorine::endtoend;

// Where the page puts the drawer's chevron, the footer's view button, the
// "EBU" target button and the size choices, in the editor's coordinates at the
// designed size.
constexpr juce::Point<int> chevron { 545, 345 };
constexpr juce::Point<int> viewButton { 280, 342 };
constexpr juce::Point<int> ebuTarget { 348, 456 };
const juce::Rectangle<int> size75 { 364, 392, 27, 23 };
const juce::Rectangle<int> size100 { 397, 392, 32, 23 };
const juce::Rectangle<int> size150 { 472, 392, 32, 23 };

juce::Point<int> scaled (juce::Point<int> designed, double scale) { return (designed.toDouble() * scale).roundToInt(); }
juce::Rectangle<int> scaled (juce::Rectangle<int> designed, double scale) { return (designed.toDouble() * scale).getSmallestIntegerContainer(); }

bool isPaper (const juce::Image& shot, juce::Point<double> designed, double scale)
{
    const auto p = (designed * scale).roundToInt();
    return shot.getPixelAt (p.x, p.y).getPerceivedBrightness() > 0.6f;
}

// A chosen size shows its label in green.
bool isMarked (const juce::Image& shot, juce::Rectangle<int> choice)
{
    return countPixelsNear (shot.getClippedImage (choice), juce::Colour (0xff7ee787), 40) > 8;
}

// The page reports its missing files only through the plug-in's debug output,
// which is this process's standard error.
class CapturedStandardError
{
public:
    CapturedStandardError()
    {
        std::fflush (stderr);
        saved = dup (STDERR_FILENO);
        std::freopen (file.getFile().getFullPathName().toRawUTF8(), "w", stderr);
    }

    ~CapturedStandardError() { restore(); }

    juce::String text()
    {
        restore();
        return file.getFile().loadFileAsString();
    }

private:
    void restore()
    {
        if (saved < 0)
            return;
        std::fflush (stderr);
        dup2 (saved, STDERR_FILENO);
        close (saved);
        saved = -1;
    }

    juce::TemporaryFile file;
    int saved = -1;
};

class EditorEndToEnd : public HostedPluginTest
{
protected:
    void SetUp() override
    {
        HostedPluginTest::SetUp();
        plugin->prepareToPlay (hostSampleRate, 4800);
        editor.reset (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setTopLeftPosition (40, 40);
        editor->setVisible (true);
    }

    void TearDown() override
    {
        closeEditor();
        if (plugin != nullptr)
            plugin->releaseResources();
    }

    // JUCE's X11 embedding answers a resize of the embedded window with a
    // posted call that holds a bare pointer to the host's window, so the
    // window must outlive the calls its last resizes left in the queue.
    void closeEditor()
    {
        halvorine::host::pumpMessages (300);
        editor.reset();
    }

    juce::Image window() const { return grabScreen (editor->getScreenBounds()); }

    void process (float amplitude)
    {
        juce::AudioBuffer<float> buffer (2, 4800);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (ch, i, amplitude * std::sin (2.0f * std::numbers::pi_v<float> * 1000.0f * static_cast<float> (i) / 48000.0f));
        juce::MidiBuffer midi;
        plugin->processBlock (buffer, midi);
    }

    // The dials' paper colour only appears once the page has drawn its faces.
    bool pageIsDrawn() const { return countPixelsNear (window(), juce::Colour (0xffefe5ca), 24) > 20000; }

    juce::Point<int> onScreen (juce::Point<int> p) const { return editor->localPointToGlobal (p); }

    // Paper inside both dials where the page scaled by `scale` puts them, and
    // the dark bezel along the right edge and the page's own dark background
    // along the bottom, where a gutter (the host's black) or a scroll bar would show.
    void expectThePageFillsTheWindowAt (double scale) const
    {
        const auto shot = window();
        EXPECT_TRUE (isPaper (shot, { 144.0, 127.0 }, scale)) << "left dial";
        EXPECT_TRUE (isPaper (shot, { 538.0, 127.0 }, scale)) << "right dial, just inside its edge";
        for (int y = shot.getHeight() / 4; y < shot.getHeight() * 3 / 4; y += 4)
            for (const int x : { shot.getWidth() - 1, shot.getWidth() - 3 })
                ASSERT_LT (shot.getPixelAt (x, y).getPerceivedBrightness(), 0.3f) << "right edge at " << x << ", " << y;
        for (int x = 0; x < shot.getWidth() * 3 / 4; x += 4)
            ASSERT_NE (shot.getPixelAt (x, shot.getHeight() - 1), juce::Colours::black) << "bottom edge at " << x;
    }

    // The plug-in's own state inside the one the host keeps.
    std::unique_ptr<juce::XmlElement> ownState() const
    {
        juce::MemoryBlock hostState;
        plugin->getStateInformation (hostState);
        const auto host = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), static_cast<int> (hostState.getSize()));
        auto* component = host != nullptr ? host->getChildByName ("IComponent") : nullptr;
        if (component == nullptr)
            return nullptr;
        juce::MemoryBlock own;
        own.fromBase64Encoding (component->getAllSubText());
        return juce::AudioProcessor::getXmlFromBinary (own.getData(), static_cast<int> (own.getSize()));
    }

    // The window's scale as the plug-in saves it; none when the plug-in writes
    // none (the designed size).
    std::optional<double> savedScale() const
    {
        const auto xml = ownState();
        if (xml == nullptr || ! xml->hasAttribute ("scale"))
            return std::nullopt;
        return xml->getDoubleAttribute ("scale");
    }

    // The page's face as the plug-in saves it: none for the dials.
    juce::String savedView() const
    {
        const auto xml = ownState();
        return xml != nullptr ? xml->getStringAttribute ("view") : juce::String();
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor;
};
} // namespace

TEST_F (EditorEndToEnd, PageLoadsEveryFileAndShowsTheMeters)
{
    CapturedStandardError debugOutput;
    ASSERT_TRUE (halvorine::host::pumpMessagesUntil ([this]
                                                     {
                                                         return pageIsDrawn();
                                                     },
                                                     20000));
    halvorine::host::pumpMessages (1500);

    EXPECT_FALSE (debugOutput.text().contains ("Resource not found")) << debugOutput.text();
    EXPECT_EQ (editor->getWidth(), 560);
    EXPECT_EQ (editor->getHeight(), 360);

    const auto shot = juce::File (HALVORINE_SCREENSHOT);
    shot.getParentDirectory().createDirectory();
    juce::PNGImageFormat png;
    juce::FileOutputStream out (shot);
    out.setPosition (0);
    out.truncate();
    ASSERT_TRUE (png.writeImageToStream (window(), out));
}

TEST_F (EditorEndToEnd, MeterEventsMoveTheNeedles)
{
    ASSERT_TRUE (halvorine::host::pumpMessagesUntil ([this]
                                                     {
                                                         return pageIsDrawn();
                                                     },
                                                     20000));
    halvorine::host::pumpMessages (1000);
    const auto silent = window();

    for (int i = 0; i < 20; ++i)
    {
        process (0.5f);
        halvorine::host::pumpMessages (50);
    }
    const auto loud = window();

    const juce::Rectangle<int> dials { 0, 0, 560, 260 };
    EXPECT_GT (countDifferentPixels (silent, loud, dials), 500);
}

TEST_F (EditorEndToEnd, DrawerOpensThroughSetHeightAndTargetButtonsMoveTheParameter)
{
    ASSERT_TRUE (halvorine::host::pumpMessagesUntil ([this]
                                                     {
                                                         return pageIsDrawn();
                                                     },
                                                     20000));
    halvorine::host::pumpMessages (500);

    click (onScreen (chevron));
    ASSERT_TRUE (halvorine::host::pumpMessagesUntil ([this]
                                                     {
                                                         return editor->getHeight() == 560;
                                                     },
                                                     5000));
    EXPECT_EQ (editor->getWidth(), 560);
    halvorine::host::pumpMessages (800);

    auto* target = parameterNamed (*plugin, "Target");
    ASSERT_NE (target, nullptr);
    const auto before = target->getValue();
    click (onScreen (ebuTarget));
    ASSERT_TRUE (halvorine::host::pumpMessagesUntil ([&]
                                                     {
                                                         return target->getValue() != before;
                                                     },
                                                     5000));
    EXPECT_FLOAT_EQ (target->getValue(), 1.0f);

    auto* reference = parameterNamed (*plugin, "Reference");
    ASSERT_NE (reference, nullptr);
    const auto drawerBefore = window();
    reference->setValueNotifyingHost (reference->getValue() > 0.5f ? 0.0f : 1.0f);
    halvorine::host::pumpMessages (800);
    const juce::Rectangle<int> drawer { 0, 360, 560, 200 };
    EXPECT_GT (countDifferentPixels (drawerBefore, window(), drawer), 50);

    click (onScreen (chevron));
    EXPECT_TRUE (halvorine::host::pumpMessagesUntil ([this]
                                                     {
                                                         return editor->getHeight() == 360;
                                                     },
                                                     5000));
}

// The host's frame asks for sizes; the plug-in's constraint keeps the face's
// aspect, and the page fills whatever it gets: paper inside both dials and dark
// bezel along the right edge where a gutter or a scroll bar would show.
TEST_F (EditorEndToEnd, ResizedWindowsKeepTheAspectAndAreFilledByTheScaledPage)
{
    ASSERT_TRUE (halvorine::host::pumpMessagesUntil ([this]
                                                     {
                                                         return pageIsDrawn();
                                                     },
                                                     20000));

    const struct
    {
        int width, height;
        double scale;
    } requests[] = { { 840, 540, 1.5 }, { 420, 100, 0.75 }, { 1120, 900, 2.0 }, { 700, 450, 1.25 } };
    for (const auto& r : requests)
    {
        SCOPED_TRACE (testing::Message() << r.width << " x " << r.height);
        editor->setSize (r.width, r.height);
        ASSERT_TRUE (halvorine::host::pumpMessagesUntil (
            [&]
            {
                return editor->getWidth() == r.width && isPaper (window(), { 144.0, 127.0 }, r.scale);
            },
            5000));
        EXPECT_EQ (editor->getHeight(), juce::roundToInt (360 * r.scale));
        halvorine::host::pumpMessages (500);
        expectThePageFillsTheWindowAt (r.scale);
    }

    // The drawer's height request keeps its meaning at 150 %, and the size is
    // saved with the state that a new instance opens at.
    editor->setSize (840, 540);
    halvorine::host::pumpMessages (800);
    click (onScreen (scaled (chevron, 1.5)));
    ASSERT_TRUE (halvorine::host::pumpMessagesUntil ([this]
                                                     {
                                                         return editor->getHeight() == 840;
                                                     },
                                                     5000));
    EXPECT_EQ (editor->getWidth(), 840);
    click (onScreen (scaled (chevron, 1.5)));
    ASSERT_TRUE (halvorine::host::pumpMessagesUntil ([this]
                                                     {
                                                         return editor->getHeight() == 540;
                                                     },
                                                     5000));

    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    closeEditor();
    juce::String error;
    auto reopened = halvorine::host::loadPlugin (hostSampleRate, hostMaxBlockSize, error);
    ASSERT_NE (reopened, nullptr) << error.toStdString();
    reopened->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    const std::unique_ptr<juce::AudioProcessorEditor> reopenedEditor { reopened->createEditorIfNeeded() };
    ASSERT_NE (reopenedEditor, nullptr);
    EXPECT_EQ (reopenedEditor->getWidth(), 840);
    EXPECT_EQ (reopenedEditor->getHeight(), 540);
}

// A host on a high-density desktop gives the plug-in its own factor: the
// window, the host's frame around it and the page all grow by it, while the
// size choices keep meaning the user's scale, which alone the state saves.
TEST_F (EditorEndToEnd, HostScaleFactorsGrowTheWindowAndThePageButNotTheSavedScale)
{
    ASSERT_TRUE (halvorine::host::pumpMessagesUntil ([this]
                                                     {
                                                         return pageIsDrawn();
                                                     },
                                                     20000));

    const struct
    {
        float factor;
        double scale;
    } factors[] = { { 1.5f, 1.5 }, { 2.0f, 2.0 }, { 0.0f, 1.0 }, { -2.0f, 1.0 }, { 1.5f, 1.5 } };
    for (const auto& f : factors)
    {
        SCOPED_TRACE (testing::Message() << "host factor " << f.factor);
        editor->setScaleFactor (f.factor);
        const auto width = juce::roundToInt (560 * f.scale);
        ASSERT_TRUE (halvorine::host::pumpMessagesUntil (
            [&]
            {
                return editor->getWidth() == width && isPaper (window(), { 538.0, 127.0 }, f.scale);
            },
            5000));
        halvorine::host::pumpMessages (500);
        EXPECT_EQ (editor->getWidth(), width);
        EXPECT_EQ (editor->getHeight(), juce::roundToInt (360 * f.scale));
        expectThePageFillsTheWindowAt (f.scale);
        EXPECT_EQ (savedScale(), std::nullopt);
    }

    // The host's frame is held to 75 % to 250 % of the host's size, and a
    // drag is saved as the user's part of the window's size.
    editor->setSize (600, 100);
    ASSERT_TRUE (halvorine::host::pumpMessagesUntil ([this]
                                                     {
                                                         return editor->getWidth() == 630;
                                                     },
                                                     5000));
    EXPECT_EQ (editor->getHeight(), 405);
    EXPECT_EQ (savedScale(), 0.75);
    editor->setSize (840, 540);
    ASSERT_TRUE (halvorine::host::pumpMessagesUntil ([this]
                                                     {
                                                         return editor->getWidth() == 840;
                                                     },
                                                     5000));
    EXPECT_EQ (savedScale(), std::nullopt);

    // At 150 % from the host, the drawer opens to its scaled height and marks
    // the user's 100 %; choosing 75 % gives 75 % of the host's size.
    click (onScreen (scaled (chevron, 1.5)));
    ASSERT_TRUE (halvorine::host::pumpMessagesUntil ([this]
                                                     {
                                                         return editor->getHeight() == 840;
                                                     },
                                                     5000));
    halvorine::host::pumpMessages (800);
    auto shot = window();
    EXPECT_TRUE (isMarked (shot, scaled (size100, 1.5)));
    EXPECT_FALSE (isMarked (shot, scaled (size150, 1.5)));

    click (onScreen (scaled (size75, 1.5).getCentre()));
    ASSERT_TRUE (halvorine::host::pumpMessagesUntil ([this]
                                                     {
                                                         return editor->getWidth() == 630;
                                                     },
                                                     5000));
    EXPECT_EQ (editor->getHeight(), 630);
    halvorine::host::pumpMessages (800);
    shot = window();
    EXPECT_TRUE (isMarked (shot, scaled (size75, 1.125)));
    EXPECT_FALSE (isMarked (shot, scaled (size100, 1.125)));
    EXPECT_EQ (savedScale(), 0.75);
}

// A host's preset browser or its undo restores a state while the window is
// open: the window takes the restored size and the page the restored face,
// and the next resize keeps the restored scale.
TEST_F (EditorEndToEnd, AStateRestoredWhileTheWindowIsOpenReachesThePage)
{
    ASSERT_TRUE (halvorine::host::pumpMessagesUntil ([this]
                                                     {
                                                         return pageIsDrawn();
                                                     },
                                                     20000));
    const auto showsHistory = [this]
    {
        return countPixelsNear (window(), juce::Colour (0xffefe5ca), 24) < 1000;
    };
    // The face as the page shows it and as the plug-in saves it.
    const auto showAt = [&] (int width, bool history)
    {
        editor->setSize (width, width * 360 / 560);
        ASSERT_TRUE (halvorine::host::pumpMessagesUntil ([&]
                                                         {
                                                             return editor->getWidth() == width;
                                                         },
                                                         5000));
        halvorine::host::pumpMessages (500);
        if (showsHistory() != history)
            click (onScreen (scaled (viewButton, width / 560.0)));
        ASSERT_TRUE (halvorine::host::pumpMessagesUntil ([&]
                                                         {
                                                             return showsHistory() == history && savedView().isNotEmpty() == history;
                                                         },
                                                         5000));
    };

    ASSERT_NO_FATAL_FAILURE (showAt (840, true));
    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    ASSERT_NO_FATAL_FAILURE (showAt (560, false));

    plugin->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    EXPECT_TRUE (halvorine::host::pumpMessagesUntil ([&]
                                                     {
                                                         return editor->getWidth() == 840 && showsHistory();
                                                     },
                                                     5000))
        << editor->getWidth() << " wide, " << (showsHistory() ? "history" : "dials");

    click (onScreen (scaled (chevron, 1.5)));
    ASSERT_TRUE (halvorine::host::pumpMessagesUntil ([this]
                                                     {
                                                         return editor->getHeight() == 840;
                                                     },
                                                     5000));
    EXPECT_EQ (editor->getWidth(), 840);
    EXPECT_EQ (savedScale(), 1.5);
}
