#pragma once

#include "TakeFiles.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <optional>

// Writes saved takes on a thread of its own, one after another in the order
// asked, so neither the message thread nor the audio thread ever waits for
// the disk. The processor owns it: a save under way when the window closes
// still completes, and the plug-in is not unloaded under a running write.
class TakeSaver
{
public:
    struct Request
    {
        // The folder the user chose; without one, the default, made when first
        // needed. Finding the default reads the user's settings, so the saver does.
        std::optional<juce::File> chosenFolder;
        Take take;
        juce::String picture; // as the page sent it: pagepicture::decode reads it
        juce::Time when;
    };

    // Called on the saver's thread once the save is done or refused, with the
    // folder it went to or would have.
    using Done = std::function<void (const juce::File& folder, const takefiles::Outcome&)>;

    ~TakeSaver();

    // Message thread.
    void save (Request request, Done done);

private:
    // Made by the first save: hosts make many processors that never save.
    std::unique_ptr<juce::ThreadPool> pool;
};
