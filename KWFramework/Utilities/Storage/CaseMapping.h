#pragma once

#include <string>
#include <string_view>

namespace KW {

// Simple (one unit to one unit) case mapping of the Basic Multilingual
// Plane. Surrogates and units without a mapping map to themselves.
class CaseMapping {
public:
    static char16_t ToUpper(char16_t unit);
    static char16_t ToLower(char16_t unit);

    // Narrow text is UTF-8, whose bytes are mapped one at a time, so only
    // ASCII letters change.
    static char ToUpper(char unit);
    static char ToLower(char unit);

    // The text with every unit mapped to lower case: names compared as a
    // disk that ignores case compares them.
    static std::u16string ToLower(std::u16string_view text);
};

} // namespace KW
