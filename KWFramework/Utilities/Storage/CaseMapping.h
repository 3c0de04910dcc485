#pragma once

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
};

} // namespace KW
