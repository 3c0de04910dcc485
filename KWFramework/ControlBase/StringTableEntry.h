#pragma once

#include "KWFramework/Utilities/Storage/StringT.h"

#include <cstdint>
#include <map>

namespace KW {

// The order of string ids: ordinal by unsigned UTF-16 code units, a prefix
// before the texts that continue it, case-sensitive. Every id map of the
// string tables and the control factory's class registry use it.
struct StringTableIdLess {
    bool operator()(const WideString& a, const WideString& b) const { return a < b; }
};

// One entry of a string table: a help text for the skin editor and the text
// of each language, by Windows language id.
struct StringTableEntry {
    StringTableEntry() = default;
    StringTableEntry(const WideString& helpText, std::map<std::uint32_t, WideString> languageTexts)
        : help(helpText), texts(std::move(languageTexts))
    {
    }

    WideString help;
    std::map<std::uint32_t, WideString> texts;
};

using StringTableMap = std::map<WideString, StringTableEntry, StringTableIdLess>;

} // namespace KW
