#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// One byte of a file as it is read: (byte & keep) | set.
struct ByteEdit
{
    juce::int64 at;
    unsigned char keep;
    unsigned char set;
};

// A file read with a few of its bytes replaced, so that JUCE's readers see a
// header that does not stand in their way (a length field cleared, a size
// that a streaming writer left at 0 filled in).
class EditedFileStream final : public juce::InputStream
{
public:
    EditedFileStream (const juce::File& file, std::vector<ByteEdit> byteEdits);

    bool openedOk() const { return source.openedOk(); }
    juce::int64 getTotalLength() override { return source.getTotalLength(); }
    bool isExhausted() override { return source.isExhausted(); }
    juce::int64 getPosition() override { return source.getPosition(); }
    bool setPosition (juce::int64 position) override { return source.setPosition (position); }
    int read (void* destination, int maxBytes) override;

private:
    juce::FileInputStream source;
    const std::vector<ByteEdit> edits;
};
