#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// Where the take's saves go: the folder the user chose, kept with the
// plug-in's state, or until then the default. The message thread chooses it;
// a host may save or restore the state on another thread, never the audio one.
class SaveFolder
{
public:
    // The folder chosen, if any.
    std::optional<juce::File> chosen() const;
    void choose (const juce::File& folder);

    // The chosen folder as an attribute of the state's element, written only
    // once one was chosen, so a state without a choice reads as before.
    void writeTo (juce::XmlElement& state) const;
    // Takes the attribute off the element; a state without one, or with one
    // that is not an absolute path, leaves no folder chosen.
    void readFrom (juce::XmlElement& state);

    // $XDG_DOCUMENTS_DIR/Halvorine (~/Documents/Halvorine where it is not set).
    static juce::File byDefault();

private:
    mutable juce::SpinLock lock;
    std::optional<juce::File> folder;
};
