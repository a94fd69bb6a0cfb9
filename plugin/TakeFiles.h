#pragma once

#include "Take.h"

#include <juce_core/juce_core.h>

// A saved take is three files sharing one name: the points as CSV, the
// summary as JSON and the page's picture of the graph as PNG.
namespace takefiles
{
// The name a take saved at `when` wants, local time, such as
// "Halvorine take 2026-12-13 15-04-22".
juce::String wantedName (juce::Time when);

// `wanted`, or the first of `wanted`-2, -3 and so on for which none of the
// three files exists in `folder`: a save never replaces a file.
juce::String freeName (const juce::File& folder, const juce::String& wanted);

struct Outcome
{
    juce::String name; // the files' shared name without its extension; empty when nothing was saved
    juce::String problem; // why not, in words for the page
};

// Writes the three files into `folder`, the summary titled with their name, which is made first when missing and
// `makeFolder` is set; otherwise a missing folder is a problem. A save that
// fails part way takes back the files it wrote. Blocks on the disk: never on
// the message or audio thread.
Outcome save (const juce::File& folder, bool makeFolder, const Take& take, const juce::MemoryBlock& png, juce::Time when);

// The whole of `data` as the file's content, flushed to the disk.
juce::Result writeWhole (const juce::File& file, const void* data, size_t size);

// What a failed write in `folder` means for the user: the folder is gone, no
// permission, the disk is full, or else the system's own words.
juce::String problemWriting (const juce::Result& failure, const juce::File& folder);
} // namespace takefiles
