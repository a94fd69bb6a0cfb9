#pragma once

#include <string>
#include <string_view>

// Text placed in HTML or SVG, as element content or a quoted attribute.
std::string markupEscaped (std::string_view text);
