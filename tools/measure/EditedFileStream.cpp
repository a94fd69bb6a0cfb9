#include "EditedFileStream.h"

EditedFileStream::EditedFileStream (const juce::File& file, std::vector<ByteEdit> byteEdits)
    : source (file),
      edits (std::move (byteEdits))
{
}

int EditedFileStream::read (void* destination, int maxBytes)
{
    const auto start = source.getPosition();
    const int got = source.read (destination, maxBytes);
    auto* bytes = static_cast<unsigned char*> (destination);
    for (const auto& e : edits)
        if (e.at >= start && e.at < start + got)
            bytes[e.at - start] = static_cast<unsigned char> ((bytes[e.at - start] & e.keep) | e.set);
    return got;
}
