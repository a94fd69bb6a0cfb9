/*
 * Writes a string to a file, truncating it and creating its folder first, and reports any failure
 * on standard error.
 */
#include "WrittenText.h"

#include <fstream>
#include <iostream>

bool writeText (const juce::File& file, const std::string& text)
{
    file.getParentDirectory().createDirectory();
    std::ofstream out (file.getFullPathName().toStdString(), std::ios::binary | std::ios::trunc);
    out << text;
    out.flush();
    if (! out)
        std::cerr << "halvorine-measure: cannot write " << file.getFullPathName().toStdString() << '\n';
    return static_cast<bool> (out);
}
