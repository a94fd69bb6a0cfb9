// One session of a host that closes the plug-in's editor and unloads the
// plug-in, run as its own process by teardown_runs.py. An X protocol error
// caused by the plug-in ends the process, as it does under Xlib's default
// error handler, which some hosts keep; a crash, an X error or a hang shows in
// how the process ends. This host's own requests are JUCE's hosting code, not
// under test: their errors (JUCE's windows want a window manager's atoms) are
// only logged.
//
//   halvorine-teardown-host close-after MILLISECONDS
//       opens the editor and closes it, and unloads the plug-in, after that long
//   halvorine-teardown-host kill-engine
//       once the page is drawn, kills the web engine's processes: the window must
//       say so and start a new page on request; then kills them again and closes
//       at once; afterwards the process must sit idle
//   halvorine-teardown-host until-interrupted
//       prints "page drawn" once it is, then closes and unloads on SIGINT
//   halvorine-teardown-host slow-engine
//       once the page is drawn, stops the web engine's helper for 2.5 s and
//       closes meanwhile: the helper quits later than JUCE waits for it
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "EditorEndToEndScreen.h"
#include "TestHost.h"

#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <map>
#include <set>
#include <signal.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace
{
volatile std::sig_atomic_t interrupted = 0;
::Display* hostDisplay = nullptr;

int endOnPluginsXError (::Display* display, XErrorEvent* event)
{
    if (display == hostDisplay)
    {
        std::cerr << "the host's own request " << static_cast<int> (event->request_code) << " failed, ignored\n";
        return 0;
    }

    std::array<char, 256> text {};
    XGetErrorText (display, event->error_code, text.data(), static_cast<int> (text.size()));
    std::cerr << "X Error of failed request: " << text.data() << ", major opcode " << static_cast<int> (event->request_code) << '\n';
    std::exit (1);
}

// The processes this one started and the ones they started, found through
// each process's parent in /proc.
std::set<int> descendants()
{
    std::map<int, int> parentOf;
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        const auto stat = entry.getFile().getChildFile ("stat").loadFileAsString();
        const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), " ", "");
        if (fields.size() > 2)
            parentOf[entry.getFile().getFileName().getIntValue()] = fields[2].getIntValue();
    }

    std::set<int> found { getpid() };
    for (auto grew = true; grew;)
    {
        grew = false;
        for (const auto& [process, parent] : parentOf)
            if (found.contains (parent) && found.insert (process).second)
                grew = true;
    }
    found.erase (getpid());
    return found;
}

double cpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return static_cast<double> (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + static_cast<double> (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1.0e6;
}

int countScreenPixelsNear (const juce::Component& window, juce::Colour colour)
{
    return halvorine::endtoend::countPixelsNear (halvorine::endtoend::grabScreen (window.getScreenBounds()), colour, 24);
}

bool pageIsDrawn (const juce::Component& window)
{
    return countScreenPixelsNear (window, juce::Colour (0xffefe5ca)) > 20000;
}

bool stoppedNoticeShows (const juce::Component& window)
{
    return countScreenPixelsNear (window, juce::Colours::darkgrey) > 20000;
}

void killWebEngine()
{
    for (const auto process : descendants())
        kill (process, SIGKILL);
}

// The helper JUCE starts is a child of this process; the engine's own
// processes are the helper's.
std::set<int> children()
{
    std::set<int> found;
    for (const auto process : descendants())
    {
        const auto stat = juce::File ("/proc/" + juce::String (process) + "/stat").loadFileAsString();
        if (juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), " ", "")[2].getIntValue() == getpid())
            found.insert (process);
    }
    return found;
}

int fail (const char* what)
{
    std::cerr << "FAILED: " << what << '\n';
    return 1;
}

// What the session does between opening the editor and closing it; nonzero fails the run.
int exercise (const juce::String& mode, int milliseconds, const juce::Component& window)
{
    using halvorine::host::pumpMessages;
    using halvorine::host::pumpMessagesUntil;

    if (mode == "close-after")
    {
        if (milliseconds > 0)
            pumpMessages (milliseconds);
        return 0;
    }

    if (! pumpMessagesUntil ([&]
                             {
                                 return pageIsDrawn (window);
                             },
                             40000))
        return fail ("the page was never drawn");

    if (mode == "until-interrupted")
    {
        std::cout << "page drawn" << std::endl;
        pumpMessagesUntil ([]
                           {
                               return interrupted != 0;
                           },
                           60000);
        return 0;
    }

    if (mode == "slow-engine")
    {
        const auto helpers = children();
        for (const auto helper : helpers)
            kill (helper, SIGSTOP);
        std::thread ([helpers]
                     {
                         std::this_thread::sleep_for (std::chrono::milliseconds (2500));
                         for (const auto helper : helpers)
                             kill (helper, SIGCONT);
                     })
            .detach();
        return 0;
    }

    killWebEngine();
    if (! pumpMessagesUntil ([&]
                             {
                                 return stoppedNoticeShows (window);
                             },
                             5000))
        return fail ("the window did not show that the page stopped");

    const auto button = window.getScreenBounds().getCentre().translated (0, 20);
    halvorine::endtoend::click (button);
    if (! pumpMessagesUntil ([&]
                             {
                                 return pageIsDrawn (window);
                             },
                             40000))
        return fail ("no new page after asking for one");

    killWebEngine();
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::String mode = argc > 1 ? argv[1] : "";
    const auto milliseconds = argc > 2 ? juce::String (argv[2]).getIntValue() : 0;
    if (mode != "close-after" && mode != "kill-engine" && mode != "until-interrupted" && mode != "slow-engine")
        return fail ("usage: halvorine-teardown-host close-after MILLISECONDS | kill-engine | until-interrupted | slow-engine");

    XInitThreads();
    std::signal (SIGINT, [] (int)
                 {
                     interrupted = 1;
                 });

    auto status = 0;
    double closedAt = 0.0, unloadedAt = 0.0;
    {
        const juce::ScopedJuceInitialiser_GUI juceRuntime;
        hostDisplay = juce::XWindowSystem::getInstance()->getDisplay();
        XSetErrorHandler (endOnPluginsXError);
        juce::String error;
        auto plugin = halvorine::host::loadPlugin (48000.0, 512, error);
        if (plugin == nullptr)
            return fail (error.toRawUTF8());

        std::unique_ptr<juce::AudioProcessorEditor> editor { plugin->createEditorIfNeeded() };
        if (editor == nullptr)
            return fail ("no editor");
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setTopLeftPosition (40, 40);
        editor->setVisible (true);

        status = exercise (mode, milliseconds, *editor);

        const auto closing = juce::Time::getMillisecondCounterHiRes();
        editor.reset();
        closedAt = juce::Time::getMillisecondCounterHiRes() - closing;
        plugin.reset();
        unloadedAt = juce::Time::getMillisecondCounterHiRes() - closing;

        // A thread left spinning on a dead engine's pipe would show here.
        const auto cpuBefore = cpuSeconds();
        halvorine::host::pumpMessages (1000);
        const auto idleCpu = cpuSeconds() - cpuBefore;
        std::cout << "closed in " << closedAt << " ms, unloaded in " << unloadedAt << " ms, "
                  << idleCpu << " s of CPU in the next second" << std::endl;
        if (idleCpu > 0.3)
            status = fail ("the host kept working after the plug-in was gone");
    }
    return status;
}
