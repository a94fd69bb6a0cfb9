#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <vector>

// A small VST3 host for tests. It reaches the plug-in only the way a DAW does:
// it loads the built .vst3 bundle through JUCE's VST3 hosting and talks to the
// instance through juce::AudioPluginInstance, never through the plug-in's classes.
//
// Link `HalvorineTestHostMain` to get a main() that already calls prepareX11(),
// keeps JUCE's message manager alive on the main thread and runs every
// GoogleTest test there. With a main of your own, do the same in that order:
//
//     halvorine::host::prepareX11();
//     const juce::ScopedJuceInitialiser_GUI juceRuntime;
//
// Then, on the main thread (it is JUCE's message thread):
//
//     juce::String error;
//     auto plugin = halvorine::host::loadPlugin (48000.0, 512, error);
//     ASSERT_NE (plugin, nullptr) << error;
//     std::unique_ptr<juce::AudioProcessorEditor> editor { plugin->createEditorIfNeeded() };
//     halvorine::host::pumpMessagesUntil ([&] { return pageIsReady(); }, 10000);
//
// Anything that shows a window needs an X display; the CTest entries run their
// executables through run-under-xvfb.sh, which provides a private one.
namespace halvorine::host
{
// The bundle built by this build tree (…/Halvorine.vst3).
juce::File builtBundle();

// Makes Xlib safe for the plug-in's threads and stops an X protocol error from
// ending the process (Xlib's default handler calls exit()). JUCE only does this
// itself inside a JUCEApplication, which a test executable is not. Call it
// first in main(), before anything opens a display connection.
// The windows `depth` levels below the given one, as seen through a connection
// of its own: all of them, or the viewable ones. unmapWindowsBelow() unmaps
// them and returns those it unmapped.
std::vector<unsigned long> windowsBelow (unsigned long window, int depth, bool viewableOnly);
std::vector<unsigned long> unmapWindowsBelow (unsigned long window, int depth);

void prepareX11();

// What a host's plug-in scan reports for builtBundle(): one description per
// audio effect class. Empty when the bundle is missing or can't be read.
std::vector<juce::PluginDescription> scanBuiltBundle();

// A new instance of the bundle's first audio effect class, created as a host
// does at the given sample rate and block size (not yet prepared to play).
// Null on failure, with the reason in `error`. Call on the message thread.
std::unique_ptr<juce::AudioPluginInstance> loadPlugin (double sampleRate, int blockSize, juce::String& error);

// Runs JUCE's message loop on this thread: the plug-in's timers, async updates
// and window events are only delivered while the host pumps it.
void pumpMessages (int milliseconds);

// Pumps messages until `done` returns true (true) or the timeout passes (false).
bool pumpMessagesUntil (const std::function<bool()>& done, int timeoutMilliseconds);
} // namespace halvorine::host
