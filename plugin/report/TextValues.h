#pragma once

#include <string>
#include <string_view>

// How values are written in the JSON and CSV a measurement leaves. Every
// writer goes through these, so no file ever holds "inf" or "nan" and numbers
// read the same in any locale.

// The shortest text that reads back as the same value; null when it is not finite.
std::string jsonNumber (double value);
std::string jsonNumber (float value);

// UTF-8 text as a JSON string, quotes included.
std::string jsonQuoted (std::string_view utf8);

// A number to a fixed count of decimals, as the page's payloads write it, for
// a CSV cell; empty when it is not finite.
std::string fixedNumber (double value, int decimals);
