#pragma once

#include "PluginProcessor.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>

// What the page's "saveTake" and "chooseSaveFolder" calls do; message thread.
// Each call is answered once, with an object the page shows to the user:
//   saveTake: { folder, name } once the take's files are written, or
//             { folder, problem } when they could not be ({ problem } for
//             what the page sent that cannot be a picture);
//   chooseSaveFolder: { folder, chosen: true } once the user has picked a
//             folder, { chosen: false } when the chooser was closed.
// An answer that would come after the window closed is never given.
class PageSaves
{
public:
    explicit PageSaves (QuorvelAudioProcessor&);
    ~PageSaves();

    // Saves the take as it stands with the page's picture of its graph, the
    // first argument, into the chosen folder. The disk is written on the
    // processor's saver thread.
    void save (const juce::Array<juce::var>& arguments, juce::WebBrowserComponent::NativeFunctionCompletion);

    // Opens the system's folder chooser without waiting for it.
    void chooseFolder (const juce::Array<juce::var>& arguments, juce::WebBrowserComponent::NativeFunctionCompletion);

private:
    QuorvelAudioProcessor& processor;
    std::unique_ptr<juce::FileChooser> chooser;
    bool choosing = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PageSaves)
    JUCE_DECLARE_NON_COPYABLE (PageSaves)
};
