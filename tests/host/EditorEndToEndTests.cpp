#include "EditorEndToEndScreen.h"
#include "HostedPluginTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <unistd.h>

namespace
{
using namespace halvorine::endtoend;

// Where the page puts the drawer's chevron and the "EBU" target button, in the
// editor's coordinates.
constexpr juce::Point<int> chevron { 545, 345 };
constexpr juce::Point<int> ebuTarget { 348, 456 };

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
        editor.reset();
        if (plugin != nullptr)
            plugin->releaseResources();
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
    const auto isPaper = [] (const juce::Image& shot, juce::Point<double> designed, double scale)
    {
        const auto p = (designed * scale).roundToInt();
        return shot.getPixelAt (p.x, p.y).getPerceivedBrightness() > 0.6f;
    };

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

        const auto shot = window();
        EXPECT_TRUE (isPaper (shot, { 144.0, 127.0 }, r.scale)) << "left dial";
        EXPECT_TRUE (isPaper (shot, { 538.0, 127.0 }, r.scale)) << "right dial, just inside its edge";
        for (int y = shot.getHeight() / 4; y < shot.getHeight() * 3 / 4; y += 4)
            for (const int x : { shot.getWidth() - 1, shot.getWidth() - 3 })
                ASSERT_LT (shot.getPixelAt (x, y).getPerceivedBrightness(), 0.3f) << "right edge at " << x << ", " << y;
    }

    // The drawer's height request keeps its meaning at 150 %, and the size is
    // saved with the state that a new instance opens at.
    editor->setSize (840, 540);
    halvorine::host::pumpMessages (800);
    click (onScreen ((chevron.toDouble() * 1.5).roundToInt()));
    ASSERT_TRUE (halvorine::host::pumpMessagesUntil ([this]
                                                     {
                                                         return editor->getHeight() == 840;
                                                     },
                                                     5000));
    EXPECT_EQ (editor->getWidth(), 840);
    click (onScreen ((chevron.toDouble() * 1.5).roundToInt()));
    ASSERT_TRUE (halvorine::host::pumpMessagesUntil ([this]
                                                     {
                                                         return editor->getHeight() == 540;
                                                     },
                                                     5000));

    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    editor.reset();
    juce::String error;
    auto reopened = halvorine::host::loadPlugin (hostSampleRate, hostMaxBlockSize, error);
    ASSERT_NE (reopened, nullptr) << error.toStdString();
    reopened->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    const std::unique_ptr<juce::AudioProcessorEditor> reopenedEditor { reopened->createEditorIfNeeded() };
    ASSERT_NE (reopenedEditor, nullptr);
    EXPECT_EQ (reopenedEditor->getWidth(), 840);
    EXPECT_EQ (reopenedEditor->getHeight(), 540);
}
