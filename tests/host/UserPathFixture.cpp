#include "UserPathFixture.h"

#include <cmath>
#include <iostream>
#include <map>
#include <unistd.h>
#include <vector>

using namespace halvorine::userpath;

void UserPathTest::TearDown()
{
    stopAudio();
    closeEditor();
    if (plugin != nullptr)
        plugin->releaseResources();
}

void UserPathTest::startAudio (double sampleRate, int blockSize, BlockSource source)
{
    stopAudio();
    plugin->releaseResources();
    plugin->setRateAndBufferSizeDetails (sampleRate, blockSize);
    plugin->prepareToPlay (sampleRate, std::max (blockSize, 8192));
    stream = std::make_unique<RealTimeStream> (*plugin, sampleRate, blockSize, std::move (source));
    stream->start();
}

void UserPathTest::stopAudio()
{
    if (stream != nullptr)
        stream->stop();
}

void UserPathTest::openEditor()
{
    editor.reset (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor->setTopLeftPosition (40, 40);
    editor->setVisible (true);
}

// JUCE's X11 embedding answers changes to the embedded window with posted
// calls that hold a bare pointer to the host's window, so the window must
// outlive the calls left in the queue; the next test's window must not meet them.
void UserPathTest::closeEditor()
{
    if (editor != nullptr)
        halvorine::host::pumpMessages (300);
    editor.reset();
}

bool UserPathTest::waitForPage()
{
    // The dials' paper colour only appears once the page has drawn its faces;
    // on a busy machine the web engine alone can take many seconds to start.
    const auto paper = juce::Colour (0xffefe5ca);
    if (waitForPage ([paper] (const juce::Image& shot)
                     {
                         return halvorine::endtoend::countPixelsNear (shot, paper, 24) > 20000;
                     },
                     40000))
        return true;

    // What the window showed tells a page that never loaded from one drawn elsewhere.
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("halvorine-page-never-drawn", ".png");
    if (juce::FileOutputStream out (file); out.openedOk())
        juce::PNGImageFormat().writeImageToStream (last, out);
    std::cerr << "page not drawn: " << halvorine::endtoend::countPixelsNear (last, paper, 24) << " paper pixels in the "
              << last.getWidth() << " x " << last.getHeight() << " window, shown in " << file.getFullPathName() << '\n';
    return false;
}

juce::Image UserPathTest::window() const
{
    return halvorine::endtoend::grabScreen (editor->getScreenBounds());
}

juce::Point<int> UserPathTest::onScreen (juce::Point<int> p) const
{
    return editor->localPointToGlobal (p);
}

UserPathTest::Display UserPathTest::display (const juce::Image& shot) const
{
    return { displayShapes (shot, Segment::shortTerm), displayShapes (shot, Segment::integrated), displayShapes (shot, Segment::truePeak), displayShapes (shot, Segment::loudnessRange) };
}

bool UserPathTest::waitForPage (const std::function<bool (const juce::Image&)>& done, int timeoutMilliseconds)
{
    return halvorine::host::pumpMessagesUntil ([&]
                                               {
                                                   last = window();
                                                   return done (last);
                                               },
                                               timeoutMilliseconds);
}

bool needlesAt (const juce::Image& shot, double vu, double toleranceDegrees)
{
    const auto expected = angleForVu (vu);
    for (const auto dial : { Dial::left, Dial::right })
    {
        const auto angle = needleAngle (shot, dial);
        if (! angle.has_value() || std::abs (*angle - expected) > toleranceDegrees)
            return false;
    }
    return true;
}

juce::String UserPathTest::describe (const juce::Image& shot)
{
    auto angleText = [&] (Dial dial)
    {
        const auto angle = needleAngle (shot, dial);
        return angle.has_value() ? juce::String (*angle, 2) + " deg" : juce::String ("no needle");
    };
    return "needles " + angleText (Dial::left) + ", " + angleText (Dial::right)
           + "; display [" + displayShapes (shot, Segment::shortTerm) + "] [" + displayShapes (shot, Segment::integrated)
           + "] [" + displayShapes (shot, Segment::truePeak) + "] [" + displayShapes (shot, Segment::loudnessRange) + "]";
}

int countDescendantProcesses()
{
    std::multimap<int, int> children;
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        const auto pid = entry.getFile().getFileName().getIntValue();
        if (pid <= 0)
            continue;
        const auto stat = entry.getFile().getChildFile ("stat").loadFileAsString();
        // The command name may hold spaces and parentheses; the fields after
        // its closing parenthesis are the state and then the parent's id.
        const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false).trim(), " ", "");
        if (fields.size() > 1)
            children.emplace (fields[1].getIntValue(), pid);
    }

    int count = 0;
    std::vector<int> todo { static_cast<int> (getpid()) };
    while (! todo.empty())
    {
        const auto parent = todo.back();
        todo.pop_back();
        const auto [first, end] = children.equal_range (parent);
        for (auto it = first; it != end; ++it)
        {
            ++count;
            todo.push_back (it->second);
        }
    }
    return count;
}
