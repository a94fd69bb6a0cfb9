/*
 * Holds the chosen save folder behind a spin lock and carries it in the state's XML as one
 * attribute. The processor reads it off before the rest of the element becomes the parameter tree,
 * and writes it only once a folder was chosen.
 */
#include "SaveFolder.h"

namespace
{
const juce::Identifier attribute { "saveFolder" };
} // namespace

std::optional<juce::File> SaveFolder::chosen() const
{
    const juce::SpinLock::ScopedLockType hold (lock);
    return folder;
}

void SaveFolder::choose (const juce::File& newFolder)
{
    const juce::SpinLock::ScopedLockType hold (lock);
    folder = newFolder;
}

void SaveFolder::writeTo (juce::XmlElement& state) const
{
    // chosen() takes the lock itself, so writing the attribute happens without holding it.
    if (const auto f = chosen())
        state.setAttribute (attribute, f->getFullPathName());
}

void SaveFolder::readFrom (juce::XmlElement& state)
{
    // juce::File takes only absolute paths; anything else came from somewhere
    // other than this class and means no choice.
    const auto path = state.getStringAttribute (attribute);
    state.removeAttribute (attribute);
    // Paths starting with '~' are refused as well, leaving only full path names like those writeTo
    // stores.
    const auto restored = juce::File::isAbsolutePath (path) && ! path.startsWithChar ('~') ? std::optional (juce::File (path)) : std::nullopt;
    // Only the assignment is locked; the attribute is parsed before.
    const juce::SpinLock::ScopedLockType hold (lock);
    folder = restored;
}

juce::File SaveFolder::byDefault()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Halvorine");
}
