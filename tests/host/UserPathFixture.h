#pragma once

#include "EditorEndToEndScreen.h"
#include "HostedPluginTest.h"
#include "UserPathAudio.h"
#include "UserPathReading.h"

#include <memory>

// A user's session: the bundle loaded as a DAW loads it, its window open on
// the screen and a tone running through it in real time.
class UserPathTest : public HostedPluginTest
{
protected:
    static constexpr int streamBlock = 480;
    static constexpr float calibrationLevel = -18.0f;

    void TearDown() override;

    // Prepares the plug-in and starts a stream of the given source.
    void startAudio (double sampleRate, int blockSize, halvorine::userpath::BlockSource source);
    void stopAudio();

    void openEditor();
    void closeEditor();
    bool waitForPage();

    juce::Image window() const;
    juce::Point<int> onScreen (juce::Point<int> editorPosition) const;

    // What the display shows in each segment, spelled as glyph shapes.
    struct Display
    {
        juce::String shortTerm, integrated, truePeak, range;
    };
    Display display (const juce::Image& shot) const;

    // Pumps messages until the page shows `done`, or the timeout passes;
    // `last` keeps the picture looked at last, for the failure message.
    bool waitForPage (const std::function<bool (const juce::Image&)>& done, int timeoutMilliseconds);

    static juce::String describe (const juce::Image& shot);

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<halvorine::userpath::RealTimeStream> stream;
    juce::Image last;
};

// Both needles within `toleranceDegrees` of where the page draws `vu`.
bool needlesAt (const juce::Image& shot, double vu, double toleranceDegrees);

// Every process this one has started, and theirs in turn.
int countDescendantProcesses();
